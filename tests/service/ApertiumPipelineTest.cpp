/*
 * Tests the Apertium process pipeline and the translator built on it. ApertiumPipeline turns a
 * mode file's command line into argument lists with -z added, escapes and unescapes the stream
 * format, and starts its stages on first use; it restarts them after one dies and stops them on
 * timeout. ApertiumTranslator reads the .mode files in a folder into language directions and
 * routes through a pivot language. It also bounds how many pipelines run at once and counts
 * waiting against each request's deadline. The last group of translator tests needs the real
 * Apertium pairs installed.
 */
#include "ApertiumPipeline.h"
#include "ApertiumTranslator.h"
#include "LanguageCodes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <thread>
#include <sys/wait.h>

using namespace polyglade;
using Stages = ApertiumPipeline::Stages;

namespace
{
// Writes <name>.mode into the folder; the translator reads the name before the extension as the
// direction, such as eng-spa.
void writeMode(const test::TemporaryFolder& folder, const std::string& name, const std::string& text)
{
    std::ofstream(folder.file(juce::String(name) + ".mode").getFullPathName().toStdString()) << text;
}

std::string folderPath(const test::TemporaryFolder& folder)
{
    return folder.folder().getFullPathName().toStdString();
}
}

TEST(ApertiumPipeline, ParsesModeFilesIntoNullFlushingStages)
{
    // Quoted paths keep their spaces, $2 is dropped, $1 becomes -n, and -z goes right after each
    // program name.
    const auto stages = ApertiumPipeline::parseMode(
        "lt-proc '/usr/share/apertium/a b/x.automorf.bin' | apertium-tagger -g $2 '/p/x.prob' | "
        "lt-proc $1 \"/p/gen.bin\"\n");
    ASSERT_TRUE(stages);
    EXPECT_EQ(*stages, (Stages{{"lt-proc", "-z", "/usr/share/apertium/a b/x.automorf.bin"},
                               {"apertium-tagger", "-z", "-g", "/p/x.prob"},
                               {"lt-proc", "-z", "-n", "/p/gen.bin"}}));
    // With a second argument, $1 becomes that flag instead of -n.
    const auto marked = ApertiumPipeline::parseMode("lt-proc $1 g.bin", "-g");
    ASSERT_TRUE(marked);
    EXPECT_EQ((*marked)[0], (std::vector<std::string>{"lt-proc", "-z", "-g", "g.bin"}));
}

TEST(ApertiumPipeline, RefusesShellSyntaxItCannotRunWithoutAShell)
{
    // Each of these either needs a shell (separators, substitution, redirection, variables,
    // background jobs) or is malformed, so parseMode gives nothing rather than a partial command.
    for (const char* mode : {"lt-proc x; rm -rf /", "lt-proc $(echo x)", "lt-proc `x`", "a | | b", "lt-proc x > out",
                             "lt-proc 'unterminated", "lt-proc $HOME", "", "a && b", "lt-proc x &"})
        EXPECT_FALSE(ApertiumPipeline::parseMode(mode)) << mode;
}

TEST(ApertiumPipeline, EscapesTheStreamFormatsReservedCharacters)
{
    EXPECT_EQ(ApertiumPipeline::escape("a[b]c^d$e/f@g*h#i<j>k{l}m\\n"),
              "a\\[b\\]c\\^d\\$e\\/f\\@g\\*h\\#i\\<j\\>k\\{l\\}m\\\\n");
    // Non-ASCII UTF-8 bytes pass through unchanged.
    EXPECT_EQ(ApertiumPipeline::escape("plain text, \xC3\xA4!"), "plain text, \xC3\xA4!");
    EXPECT_EQ(ApertiumPipeline::unescape("\\[realmente\\] un\\/b \\\\ x"), "[realmente] un/b \\ x");
    const std::string all = "\\[]^$/@*#<>{} text";
    // A round trip over every reserved character checks that the two functions are inverses.
    EXPECT_EQ(ApertiumPipeline::unescape(ApertiumPipeline::escape(all)), all);
}

// sed can split its input at NUL characters and flush after each record, like the
// Apertium stages: a real pipeline of processes without the language data.
TEST(ApertiumPipeline, KeepsOneProcessChainAndRestartsItWhenAStageDies)
{
    ApertiumPipeline pipeline(Stages{{"sed", "-z", "-u", "s/house/casa/"}, {"sed", "-z", "-u", "s/big/grande/"}});
    EXPECT_FALSE(pipeline.isRunning()) << "started on first use";
    EXPECT_EQ(pipeline.translate("the house is big"), "the casa is grande");
    const auto first = pipeline.processIds();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(pipeline.translate("a [house] <x>"), "a [casa] <x>");
    EXPECT_EQ(pipeline.processIds(), first) << "the same processes answer again";

    // Killing the second stage must make the next translate start a fresh chain and still answer,
    // so the new process ids differ from the old ones.
    kill(first[1], SIGKILL);
    EXPECT_EQ(pipeline.translate("big house"), "grande casa");
    const auto second = pipeline.processIds();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_NE(second, first);

    // Returns true here because the chain had nothing in flight; the following translate starts it
    // again.
    EXPECT_TRUE(pipeline.stopIfIdle());
    EXPECT_FALSE(pipeline.isRunning());
    EXPECT_EQ(pipeline.translate("house"), "casa");
}

TEST(ApertiumPipeline, LargeTextsPassWithoutDeadlock)
{
    ApertiumPipeline pipeline(Stages{{"sed", "-z", "-u", "s/a/b/g"}});
    // 4000 repetitions of 20 characters make 80000 bytes, more than a default Linux pipe buffer of
    // 64 KiB, so writing everything before reading any output would block.
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += "aaaa aaaa aaaa aaaa ";
    const auto out = pipeline.translate(text);
    ASSERT_TRUE(out);
    // Same length and no a left shows that every byte went through the substitution.
    EXPECT_EQ(out->size(), text.size());
    EXPECT_EQ(out->find('a'), std::string::npos);
}

TEST(ApertiumPipeline, StagesThatFailOrHangGiveNothing)
{
    // A program that cannot be started gives no translation.
    ApertiumPipeline missing(Stages{{"polyglade-no-such-program", "-z"}});
    EXPECT_FALSE(missing.translate("text"));

    // tail -f never writes, so only the 300 ms timeout ends the request.
    ApertiumPipeline silent(Stages{{"tail", "-z", "-f", "/dev/null"}});
    silent.timeout = std::chrono::milliseconds(300);
    EXPECT_FALSE(silent.translate("text"));
    EXPECT_FALSE(silent.isRunning()) << "a pipeline that timed out is stopped";
}

TEST(ApertiumTranslator, DiscoversDirectionsAndChainsThroughAPivot)
{
    test::TemporaryFolder folder;
    writeMode(folder, "eng-spa", "sed -u 's/house/casa/'");
    writeMode(folder, "spa-cat", "sed -u 's/casa/casa-ca/'");
    writeMode(folder, "fr-es", "sed -u 's/maison/casa/'");
    writeMode(folder, "spa-eng_US", "sed -u 's/x/y/'");   // a variant, left out
    writeMode(folder, "gl-pt-latin1", "sed -u 's/x/y/'"); // likewise
    writeMode(folder, "xyz-eng", "sed -u 's/x/y/'");      // no catalog language
    // Shell syntax makes this mode unparsable, so eng-cat is not listed.
    writeMode(folder, "eng-cat", "sed 's/x/y/' ; rm -rf /tmp/nothing");

    ApertiumTranslator translator(folderPath(folder));
    // Only directions whose two codes map to catalog languages and whose mode parses are kept.
    EXPECT_EQ(translator.directPairs(),
              (std::vector<std::pair<std::string, std::string>>{{"en", "es"}, {"es", "ca"}, {"fr", "es"}}));
    // en to ca has no direct mode, so the route goes through es; ca to en has no route, and a
    // language to itself gives an empty route.
    EXPECT_EQ(translator.route("en", "ca"),
              (std::vector<std::pair<std::string, std::string>>{{"en", "es"}, {"es", "ca"}}));
    EXPECT_TRUE(translator.route("ca", "en").empty());
    EXPECT_TRUE(translator.route("en", "en").empty());
    EXPECT_EQ(translator.translate("en", "es", "my house"), "my casa");
    EXPECT_EQ(translator.translate("en", "ca", "my house"), "my casa-ca");
    // No route gives no result.
    EXPECT_FALSE(translator.translate("de", "en", "Haus"));
}

TEST(ApertiumTranslator, BlanksOfDroppedWordsGoUnlessTheSourceHadThem)
{
    const struct
    {
        std::string source, translated, tidied;
    } cases[] = {
        {"He said yes.", " Dijo s\xC3\xAD.", "Dijo s\xC3\xAD."},
        {"Don't do that, it's John's house.", " No  que,  es John   casa.", "No que, es John casa."},
        {"The house is big.", "La casa es grande. ", "La casa es grande."},
        {"  indented  text  ", "  sangrado  texto  ", "  sangrado  texto  "},
        {"a", "   ", ""},
        {"", "", ""},
    };
    // tidySpaces drops the leading, trailing and doubled blanks the translation gained but keeps
    // those the source had, as the indented case shows; output of only blanks becomes empty.
    for (const auto& c : cases)
        EXPECT_EQ(ApertiumTranslator::tidySpaces(c.source, c.translated), c.tidied) << c.source;
}

TEST(ApertiumTranslator, InstalledPairsTranslateSentences)
{
    ApertiumTranslator translator;
    ASSERT_FALSE(translator.route("en", "es").empty()) << "apertium-eng-spa is installed by the setup";
    EXPECT_EQ(translator.translate("en", "es", "The house is big."), "La casa es grande.");
    // fr to en has no direct pair installed, so it pivots through es.
    EXPECT_EQ(translator.route("fr", "en"),
              (std::vector<std::pair<std::string, std::string>>{{"fr", "es"}, {"es", "en"}}));
    EXPECT_EQ(translator.translate("fr", "en", "La maison est grande."), "The house is big.");
    // Unknown words come back without Apertium's marks.
    const auto unknown = translator.translate("en", "es", "I like zorglub.");
    ASSERT_TRUE(unknown);
    EXPECT_NE(unknown->find("zorglub"), std::string::npos);
    EXPECT_EQ(unknown->find("*zorglub"), std::string::npos);
    EXPECT_TRUE(translator.route("de", "en").empty()) << "no German pair in Debian";
}

// Apertium's lexical selection stage reads an escaped caret that no word follows as the
// start of a word and swallows the end-of-text mark after it: such a text used to hang its
// pipeline until the request's deadline, and every request behind it on that pipeline too.
TEST(ApertiumTranslator, ACaretNoWordFollowsNeitherHangsThePipelineNorGetsLost)
{
    ApertiumTranslator translator;
    ASSERT_FALSE(translator.route("en", "es").empty()) << "apertium-eng-spa is installed by the setup";
    const struct
    {
        std::string source, target, text, translated;
    } cases[] = {
        {"en", "es", "a^", "Un^"},
        {"en", "es", "house^  ", "Casa^  "},
        {"en", "es", "^", "^"},
        {"en", "es", "a^^", "Un^^"},
        {"en", "es", "a^/", "Un^/"},
        {"en", "es", "a^<", "Un^<"},
        {"en", "es", "a^\\", "Un^\\"},
        {"en", "es", "The house^ is big.", "La casa^ es grande."},
        {"sv", "da", "Huset^\t", "Huset^\t"},
        {"fr", "en", "maison^", "House^"}, // a chain: both hops
        // The character the service hides carets behind, when the text has it itself.
        {"en", "es", "a\xEE\x80\x80 ^", "Un\xEE\x80\x80 ^"},
    };
    for (const auto& c : cases)
    {
        // Each case gets an 8-second deadline, so a hang shows as a wrong outcome instead of
        // blocking the test.
        const auto result =
            translator.translate(c.source, c.target, c.text, std::chrono::steady_clock::now() + std::chrono::seconds(8));
        EXPECT_EQ(result.outcome, SentenceEngine::Result::Outcome::translated) << c.text;
        EXPECT_EQ(result.text, c.translated) << c.text;
    }
    // A normal sentence afterwards shows the pipeline still answers after every caret case.
    EXPECT_EQ(translator.translate("en", "es", "The house is big."), "La casa es grande.");
}

TEST(ApertiumTranslator, MapsSerboCroatianAndNorwegianModesAndLeavesOutBrokenOnes)
{
    test::TemporaryFolder folder;
    writeMode(folder, "hbs-eng", "sed -u 's/Macka/cat/'");
    writeMode(folder, "slv-hbs", "sed -u 's/muca/plain/'");
    writeMode(folder, "slv-hbs_HR", "sed -u 's/muca/macka-hr/'");
    writeMode(folder, "slv-hbs_SR", "sed -u 's/muca/ljubav macka/'");
    writeMode(folder, "slv-hbs_BS", "sed -u 's/muca/bs/'");
    writeMode(folder, "dan-nno", "sed -u 's/hus/nynorsk/'");
    writeMode(folder, "dan-nob", "sed -u 's/hus/bokmal/'");
    writeMode(folder, "nno-nob", "sed -u 's/x/y/'");
    writeMode(folder, "rus-ukr", "sed -u 's/x/y/'"); // known to crash on real data
    writeMode(folder, "eng-hbs", "sed -u 's/x/y/'"); // known to give glosses only

    ApertiumTranslator translator(folderPath(folder));
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // hbs-eng serves both hr and sr to en, slv-hbs_HR and slv-hbs_SR give sl-hr and sl-sr while
    // slv-hbs_BS is dropped, and the nno modes drop out so that da-no comes from dan-nob; rus-ukr
    // and eng-hbs are excluded.
    EXPECT_EQ(translator.directPairs(),
              (Pairs{{"da", "no"}, {"hr", "en"}, {"sl", "hr"}, {"sl", "sr"}, {"sr", "en"}}));
    EXPECT_EQ(translator.translate("da", "no", "hus"), "bokmal") << "the catalog's Norwegian is Bokmål";
    EXPECT_EQ(translator.translate("sl", "hr", "muca"), "macka-hr") << "the variant wins over the plain mode";
    EXPECT_EQ(translator.translate("hr", "en", "Macka"), "cat");
    // Serbian reaches the engine in Latin letters and comes back in Cyrillic ones.
    EXPECT_EQ(translator.translate("sr", "en", "\xD0\x9C\xD0\xB0\xD1\x86\xD0\xBA\xD0\xB0"), "cat"); // Мацка
    EXPECT_EQ(translator.translate("sl", "sr", "muca"),
              "\xD1\x99\xD1\x83\xD0\xB1\xD0\xB0\xD0\xB2 \xD0\xBC\xD0\xB0\xD1\x86\xD0\xBA\xD0\xB0"); // љубав мацка
    // Excluded modes leave no route, and brokenModes lists rus-ukr under its mode name.
    EXPECT_TRUE(translator.route("ru", "uk").empty());
    EXPECT_TRUE(translator.route("en", "hr").empty());
    EXPECT_TRUE(ApertiumTranslator::brokenModes().count("rus-ukr"));
}

TEST(ApertiumTranslator, ABurstOfDirectionsNeverRunsMorePipelinesThanTheBound)
{
    test::TemporaryFolder folder;
    const std::vector<std::string> languages = {"eng", "spa", "cat", "fra", "por", "glg", "ita"};
    for (const auto& from : languages)
        for (const auto& to : languages)
            if (from != to)
                writeMode(folder, from + "-" + to, "sed -u 's/a/" + catalogCodeFromIso(to) + "/'");
    ApertiumTranslator translator(folderPath(folder));
    translator.maxRunningPipelines = 3;
    const auto pairs = translator.directPairs();
    ASSERT_EQ(pairs.size(), 42u);

    auto runningNow = [&] { return translator.runningPipelines(); };
    std::atomic<bool> done{false};
    std::atomic<size_t> mostRunning{0};
    // Samples runningPipelines in a busy loop until the clients finish, keeping the highest count
    // seen.
    std::thread watcher([&] {
        while (!done)
            mostRunning = std::max(mostRunning.load(), runningNow());
    });
    std::atomic<int> good{0};
    std::vector<std::thread> clients;
    for (size_t i = 0; i < 24; ++i)
        clients.emplace_back([&, i] {
            for (size_t round = 0; round < 3; ++round)
            {
                // (i * 7 + round * 5) % 42 spreads the 24 clients over many directions; client 3
                // in round 2 uses pair 31.
                const auto& [source, target] = pairs[(i * 7 + round * 5) % pairs.size()];
                if (translator.translate(source, target, "a") == target)
                    ++good;
            }
        });
    for (auto& client : clients)
        client.join();
    done = true;
    watcher.join();
    // 24 clients times 3 rounds makes 72 requests.
    EXPECT_EQ(good.load(), 72) << "every request is answered, some after waiting for a place";
    EXPECT_LE(mostRunning.load(), 3u);
    EXPECT_LE(runningNow(), 3u);
}

// Waiting for a place counts against the request's deadline: a request that finds every
// place held by a stuck pipeline is answered "too slow" at its deadline, not after the
// much longer wait for a place.
TEST(ApertiumTranslator, WaitingForAPlaceEndsAtTheRequestsDeadline)
{
    test::TemporaryFolder folder;
    writeMode(folder, "eng-spa", "tail -f /dev/null");
    writeMode(folder, "eng-cat", "sed -u 's/a/b/'");
    ApertiumTranslator translator(folderPath(folder));
    translator.maxRunningPipelines = 1;
    using Clock = SentenceEngine::Clock;
    using Outcome = SentenceEngine::Result::Outcome;

    // Holds the single place until its 3-second deadline, on a stage that never answers.
    std::thread stuck([&] {
        EXPECT_EQ(translator.translate("en", "es", "a", Clock::now() + std::chrono::seconds(3)).outcome,
                  Outcome::tooSlow);
    });
    const auto until = Clock::now() + std::chrono::seconds(2);
    // Polls for up to 2 seconds until the stuck pipeline has started, so the next request really
    // finds the place taken.
    while (translator.runningPipelines() == 0 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(translator.runningPipelines(), 1u);

    const auto start = Clock::now();
    EXPECT_EQ(translator.translate("en", "ca", "a", start + std::chrono::milliseconds(300)).outcome, Outcome::tooSlow);
    // Well under the stuck request's 3 seconds, showing that the wait ended at the 300 ms
    // deadline.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
    stuck.join();

    // Once the stuck one is stopped, the place is free again.
    EXPECT_EQ(translator.translate("en", "ca", "a", Clock::now() + std::chrono::seconds(5)).text, "b");
}
