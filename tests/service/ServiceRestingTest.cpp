/*
 * Checks how sentence-engine pipelines rest: closed after an idle time, trimmed to a memory budget
 * by rest(), and answered with 504 when a request cannot finish within its budget. Most tests
 * write their own mode files whose pipelines are plain sed or tail commands, so real processes run
 * without any language data. Tests that need installed Apertium directions skip when those are
 * missing. The last test drives a separate service process through ServiceProcess and watches its
 * children appear and go.
 */
#include "ApertiumTranslator.h"
#include "ServiceProcess.h"
#include "TranslationService.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

using namespace polyglade;
using namespace std::chrono_literals;
using Outcome = SentenceEngine::Result::Outcome;

namespace
{
// Writes one "<name>.mode" file per entry with the text as its pipeline command and returns the
// folder path; an empty list writes nothing and just returns the same folder.
std::string modesFolder(const test::TemporaryFolder& folder, const std::vector<std::pair<std::string, std::string>>& modes)
{
    for (const auto& [name, text] : modes)
        std::ofstream(folder.file(juce::String(name) + ".mode").getFullPathName().toStdString()) << text;
    return folder.folder().getFullPathName().toStdString();
}

bool installed(const std::string& mode)
{
    // Looks only in ApertiumTranslator::defaultModesFolder, the folder the real-data tests
    // translate from.
    return std::filesystem::exists(std::string(ApertiumTranslator::defaultModesFolder) + "/" + mode + ".mode");
}

template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds within)
{
    const auto until = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < until)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(20ms);
    }
    // One last check after the deadline, so a condition that becomes true right at the end still
    // counts.
    return condition();
}
}

// sed flushes at NUL characters like the Apertium stages: real pipelines of processes,
// without the language data.
TEST(Resting, IdlePipelinesCloseAndTheNextRequestOpensThemAgain)
{
    test::TemporaryFolder folder;
    SentenceEngine::Resting resting;
    resting.idleClose = 200ms;
    // sed -u writes each line as soon as it reads it, so the single process of this pipeline
    // answers each request.
    ApertiumTranslator engine(modesFolder(folder, {{"eng-spa", "sed -u 's/house/casa/'"}}), resting);
    const auto deadline = [] { return SentenceEngine::Clock::now() + 10s; };

    auto result = engine.translate("en", "es", "my house", deadline());
    ASSERT_EQ(result.outcome, Outcome::translated);
    EXPECT_EQ(result.text, "my casa");
    const auto first = engine.processIds();
    ASSERT_EQ(first.size(), 1u);

    const auto now = SentenceEngine::Clock::now();
    // rest() is given a point in time instead of waiting: 100 ms is under the 200 ms idle time,
    // 250 ms is past it.
    engine.rest(now + 100ms);
    EXPECT_EQ(engine.processIds(), first) << "closed before its idle time";
    engine.rest(now + 250ms);
    EXPECT_TRUE(engine.processIds().empty()) << "still running after its idle time";
    EXPECT_EQ(engine.memoryInUse(), 0u);

    result = engine.translate("en", "es", "the house", deadline());
    ASSERT_EQ(result.outcome, Outcome::translated);
    EXPECT_EQ(result.text, "the casa");
    EXPECT_EQ(engine.processIds().size(), 1u);

    SentenceEngine::Resting never;
    // An idleClose of 0 turns idle closing off, as the 24-hour rest below shows.
    never.idleClose = 0ms;
    // The empty list reuses the folder and its eng-spa mode written above.
    ApertiumTranslator keeping(modesFolder(folder, {}), never);
    ASSERT_EQ(keeping.translate("en", "es", "house", deadline()).outcome, Outcome::translated);
    keeping.rest(SentenceEngine::Clock::now() + 24h);
    EXPECT_EQ(keeping.processIds().size(), 1u) << "an idle time of 0 keeps pipelines";
}

TEST(Resting, WarmPipelinesKeepWithinTheBudgetButNeverTheOneJustUsed)
{
    test::TemporaryFolder folder;
    const auto modes = modesFolder(folder, {{"eng-spa", "sed -u 's/a/b/'"}, {"spa-eng", "sed -u 's/b/a/'"},
                                            {"eng-cat", "sed -u 's/c/d/'"}, {"cat-eng", "sed -u 's/d/c/'"},
                                            {"fra-spa", "sed -u 's/e/f/'"}, {"spa-fra", "sed -u 's/f/e/'"}});
    const auto deadline = [] { return SentenceEngine::Clock::now() + 10s; };
    const std::vector<std::pair<std::string, std::string>> burst = {
        {"en", "es"}, {"es", "en"}, {"en", "ca"}, {"ca", "en"}, {"fr", "es"}, {"es", "fr"}, {"fr", "en"}};

    // A budget nothing fits: only the pipelines of the request just answered stay, the
    // two of a chain included. The budget is kept off the request path, by rest().
    SentenceEngine::Resting tight;
    // One byte is smaller than any pipeline, so after each rest() only the route just used may
    // stay running.
    tight.memoryBudgetBytes = 1;
    ApertiumTranslator engine(modes, tight);
    for (const auto& [source, target] : burst)
    {
        ASSERT_EQ(engine.translate(source, target, "abc", deadline()).outcome, Outcome::translated) << source << target;
        engine.rest(SentenceEngine::Clock::now()); // what the service's housekeeping does next
        // The number of running processes must equal the route's hops; fr to en has no direct mode
        // here, so it needs a chain of the written modes.
        const size_t hops = engine.route(source, target).size();
        EXPECT_EQ(engine.processIds().size(), hops) << source << "->" << target;
        for (const auto& [from, to] : engine.route(source, target))
            EXPECT_TRUE(engine.pipeline(from, to)->isRunning());
    }

    // A budget all fit in: every direction stays warm.
    ApertiumTranslator roomy(modes, {});
    for (const auto& [source, target] : burst)
        ASSERT_EQ(roomy.translate(source, target, "abc", deadline()).outcome, Outcome::translated);
    // Six modes each start one sed process; fr to en is served by pipelines already running for
    // other directions, so the count stays at six.
    EXPECT_EQ(roomy.processIds().size(), 6u);
    EXPECT_GT(roomy.memoryInUse(), 0u);
}

// The same with Apertium's own pipelines, measured as the budget measures them.
TEST(Resting, ABurstOverManyRealDirectionsStaysWithinTheBudget)
{
    for (const char* mode : {"eng-spa", "spa-eng", "eng-cat", "cat-eng", "fr-es", "es-fr", "spa-cat"})
        if (!installed(mode))
            GTEST_SKIP() << mode << " is not installed";
    SentenceEngine::Resting resting;
    // 250 MiB, that is 262,144,000 bytes.
    resting.memoryBudgetBytes = 250u * 1024 * 1024;
    ApertiumTranslator engine(ApertiumTranslator::defaultModesFolder, resting);
    const std::vector<std::pair<std::string, std::string>> burst = {
        {"en", "es"}, {"es", "en"}, {"en", "ca"}, {"ca", "en"}, {"fr", "es"}, {"es", "fr"}, {"es", "ca"}, {"fr", "en"}};
    for (const auto& [source, target] : burst)
    {
        const auto result = engine.translate(source, target, "The house", SentenceEngine::Clock::now() + 20s);
        ASSERT_EQ(result.outcome, Outcome::translated) << source << "->" << target;
        engine.rest(SentenceEngine::Clock::now());
        size_t justUsed = 0;
        for (const auto& [from, to] : engine.route(source, target))
            justUsed += engine.pipeline(from, to)->memoryInUse();
        const size_t total = engine.memoryInUse();
        // The pipelines just used are never closed, so the allowed total is the budget or their
        // own size, whichever is larger.
        EXPECT_LE(total, std::max(resting.memoryBudgetBytes, justUsed))
            << source << "->" << target << ": " << total / (1024 * 1024) << " MB warm";
    }
}

// A stage that never answers stands for a direction slower than the client waits: the
// answer leaves within the request budget and says what happened, also for a request that
// waited behind it.
TEST(Resting, ARequestThatCannotFinishInTimeIsAnsweredTookTooLong)
{
    test::TemporaryFolder folder;
    TranslationService::Folders folders;
    // tail -f /dev/null never writes and never exits, so any request for en to es waits until its
    // budget runs out.
    folders.sentenceEngine = modesFolder(folder, {{"eng-spa", "tail -f /dev/null"}});
    ServiceOptions options;
    options.port = 0;
    options.requestBudgetSeconds = 1;
    TranslationService service(options, "1.0", folders);
    // bind() returns the chosen port before run() starts serving, so clients know where to
    // connect.
    const int port = service.bind();
    ASSERT_GT(port, 0);
    std::thread serving([&] { service.run(); });

    const std::string url = "/ajax/services/language/translate?v=1.0&q=The%20house&langpair=en%7Ces";
    const auto ask = [&] {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(10, 0);
        return client.Get(url);
    };
    const auto started = std::chrono::steady_clock::now();
    // Started 100 ms later, the second request finds the first still waiting on the stage and has
    // to wait behind it.
    auto second = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(100ms);
        return ask();
    });
    const auto first = ask();
    const auto waited = std::chrono::steady_clock::now() - started;
    const auto behind = second.get();
    for (const auto* result : {&first, &behind})
    {
        ASSERT_TRUE(*result);
        EXPECT_EQ((*result)->status, 504);
        EXPECT_EQ((*result)->body, "{\"responseData\":null,\"responseDetails\":\"the translation took too long; please "
                                   "try a shorter text\",\"responseStatus\":504}");
    }
    // With a 1-second budget, an answer after 3 seconds would mean the budget was not kept on the
    // request path.
    EXPECT_LT(waited, 3s);
    // stop() must come before join(), since run() blocks the serving thread until the service is
    // stopped.
    service.stop();
    serving.join();
}

TEST(Resting, TheServiceWarmsItsDirectionAtStartAndClosesItWhenIdle)
{
    if (!installed("eng-spa"))
        GTEST_SKIP() << "apertium-eng-spa is not installed";
    // --warm en|es opens that direction at start, and --idle-close 1 closes it soon after when no
    // request uses it.
    test::ServiceProcess service({"--warm", "en|es", "--idle-close", "1"});
    ASSERT_TRUE(service.started());
    EXPECT_TRUE(eventually([&] { return !service.childProcesses().empty(); }, 5s)) << "not warmed at start";
    // Both waits poll the service's direct children: first until the pipeline's stages appear,
    // then until none are left.
    EXPECT_TRUE(eventually([&] { return service.childProcesses().empty(); }, 5s)) << "not closed when idle";

    const auto answer = service.get("/ajax/services/language/translate?v=1.0&q=The%20house&langpair=en%7Ces");
    ASSERT_TRUE(answer);
    EXPECT_EQ(test::translatedTextLikeClient(answer->body), "La casa");
    // Checked right after the answer, well inside the idle time, so the reopened pipeline is still
    // running.
    EXPECT_FALSE(service.childProcesses().empty()) << "the next request opens it again";
}
