/*
 * Runs the real service as a child process and checks that it stays up and answers sensibly under
 * bad input, a killed pipeline stage, a hundred parallel clients and queries full of shell and
 * path characters. Requests go through ServiceProcess::get, so every URL is sent exactly as
 * written here, broken escapes included. Answers are read with the same field helpers the client's
 * reading is modelled on. After each test the service must still be running.
 */
#include "ServiceProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <mutex>
#include <thread>

using polyglade::test::encodeLikeClient;
using polyglade::test::fieldAfter;
using polyglade::test::ServiceProcess;
using polyglade::test::translatedTextLikeClient;

namespace
{
// /proc/<pid>/cmdline separates arguments with NUL bytes; turning them into spaces makes the
// command searchable with find.
std::string commandOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (char& c : text)
        if (c == '\0')
            c = ' ';
    return text;
}

std::string responseDetails(const std::string& answer)
{
    return fieldAfter(answer, "responseDetails");
}
}

TEST(ServiceRobustness, BadInputsGetClearErrorsAndTheServiceStaysUp)
{
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    // Both bases already carry v=1.0, so cases only append their own parameters.
    const std::string translate = "/ajax/services/language/translate?v=1.0&langpair=en%7Ces";
    const std::string detect = "/ajax/services/language/detect?v=1.0";
    // 17 KiB of letters stays 17,408 characters after encoding, since letters are never escaped.
    const std::string longText(17 * 1024, 'a');
    // Each case gives the exact status and responseDetails text expected; the percent cases cover
    // a non-hex digit, an escape cut short and a lone '%', and the UTF-8 cases a broken sequence,
    // a surrogate, an overlong form and bytes never valid.
    const struct
    {
        std::string url;
        int status;
        std::string details;
    } cases[] = {
        {translate, 400, "missing parameter q"},
        {translate + "&q=", 400, "empty parameter q"},
        {translate + "&q=%20%20", 400, "empty parameter q"},
        {detect, 400, "missing parameter q"},
        {translate + "&q=a%ZZb", 400, "invalid percent-encoding in the query"},
        {translate + "&q=abc%4", 400, "invalid percent-encoding in the query"},
        {detect + "&q=%", 400, "invalid percent-encoding in the query"},
        {translate + "&q=a%C3%28b", 400, "q is not valid UTF-8"},
        {translate + "&q=%ED%A0%80", 400, "q is not valid UTF-8"}, // a surrogate
        {translate + "&q=%C0%AF", 400, "q is not valid UTF-8"},    // overlong '/'
        {detect + "&q=%FF%FE", 400, "q is not valid UTF-8"},
        {translate + "&q=a%00b", 400, "q contains a NUL character"},
        {"/ajax/services/language/translate?q=hello&langpair=en%7Cxx", 400, "unknown language code in langpair"},
        {"/ajax/services/language/translate?q=hello&langpair=de-DE%7Cen", 400, "unknown language code in langpair"},
        {"/ajax/services/language/translate?q=hello&langpair=%2E%2E%2F%7Cen", 400, "unknown language code in langpair"},
        {"/ajax/services/language/translate?q=hello&langpair=en%7C", 400, "unknown language code in langpair"},
        {"/ajax/services/language/translate?q=hello&langpair=enes", 400, "langpair must be source|target"},
        {"/ajax/services/language/translate?q=hello&langpair=en%7Ces%7Cfr", 400, "langpair must be source|target"},
        {"/ajax/services/language/translate?q=hello", 400, "missing parameter langpair"},
        {detect + "&q=12345%2067890", 400, "the language of q could not be detected"},
        {translate + "&q=" + encodeLikeClient(longText), 414,
         "request too long: the text is longer than the service accepts"},
        {"/ajax/services/language/translatex?q=a", 404, "unknown path"},
        {"/../../etc/passwd", 404, "unknown path"},
    };
    for (const auto& c : cases)
    {
        const auto result = service.get(c.url);
        // Failure messages show only the first 120 characters, since one URL is over 17 KiB long.
        ASSERT_TRUE(result) << c.url.substr(0, 120);
        EXPECT_EQ(result->status, c.status) << c.url.substr(0, 120);
        EXPECT_EQ(responseDetails(result->body), c.details) << c.url.substr(0, 120) << " -> " << result->body;
        // An error answer must carry a null responseData and neither a translation nor a detected
        // language.
        EXPECT_NE(result->body.find("\"responseData\":null"), std::string::npos);
        EXPECT_EQ(result->body.find("translatedText"), std::string::npos);
        EXPECT_EQ(result->body.find("language\":"), std::string::npos);
    }

    // Dictionary requests answer with pages; their errors carry no entries.
    for (const std::string& url : std::vector<std::string>{"/dictionary?langpair=de|en", "/dictionary?langpair=de|en&q=%ZZ",
                                  "/dictionary?langpair=de|zz&q=Haus", "/dictionary?q=Haus"})
    {
        const auto result = service.get(url);
        ASSERT_TRUE(result) << url;
        EXPECT_EQ(result->status, 400) << url;
        // The first "dct-" in the page must be the start of "dct-error", or both searches fail
        // alike, so no entry markup comes before an error.
        EXPECT_EQ(result->body.find("dct-"), result->body.find("dct-error")) << url;
    }

    // After all the bad requests, the same service must still translate a normal request.
    ASSERT_TRUE(service.isAlive());
    const auto after = service.get("/ajax/services/language/translate?q=The%20dog&langpair=en%7Ces");
    ASSERT_TRUE(after);
    EXPECT_EQ(translatedTextLikeClient(after->body), "El perro");
}

TEST(ServiceRobustness, AKilledApertiumStageIsReplacedOnTheNextRequest)
{
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    const std::string url = "/ajax/services/language/translate?q=The%20house%20is%20big%2E&langpair=en%7Ces";
    const auto first = service.get(url);
    ASSERT_TRUE(first);
    EXPECT_EQ(translatedTextLikeClient(first->body), "La casa es grande.");

    const auto stages = service.childProcesses();
    // eng-spa runs one process per stage, so at least five children are expected after the first
    // translation.
    ASSERT_GE(stages.size(), 5u) << "one process per stage of eng-spa";
    pid_t tagger = -1;
    for (pid_t pid : stages)
        if (commandOf(pid).find("apertium-tagger") != std::string::npos)
            tagger = pid;
    ASSERT_GT(tagger, 0);
    // SIGKILL gives the stage no chance to clean up, so the service only finds out on the next
    // request.
    kill(tagger, SIGKILL);

    const auto second = service.get(url);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 200) << second->body;
    EXPECT_EQ(translatedTextLikeClient(second->body), "La casa es grande.");
    const auto now = service.childProcesses();
    EXPECT_EQ(std::find(now.begin(), now.end(), tagger), now.end());
    // A stage killed but never reaped stays in /proc as a zombie with the service as its parent,
    // so an equal count shows old stages were collected and each replaced once.
    EXPECT_EQ(now.size(), stages.size()) << "the old stages are gone, no zombies left";
}

TEST(ServiceRobustness, AHundredConcurrentClientsAllGetAnswers)
{
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    constexpr int clients = 100;
    std::atomic<int> good{0};
    // What went wrong for whom, so that a failure under load says whether a request timed
    // out, was refused or got a wrong answer.
    std::mutex failuresLock;
    std::vector<std::string> failures;
    // Either the httplib error, when no answer came, or the status and the first 120 characters of
    // the body.
    const auto describe = [](const char* kind, const httplib::Result& result) {
        if (!result)
            return std::string(kind) + ": " + httplib::to_string(result.error());
        return std::string(kind) + ": status " + std::to_string(result->status) + " " + result->body.substr(0, 120);
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            auto client = service.client();
            // Even-numbered clients keep one connection for all three requests, odd ones open a
            // new connection each time, so both modes run at once.
            client.set_keep_alive(i % 2 == 0);
            const auto detect = client.Get("/ajax/services/language/detect?q=Guten%20Morgen%2C%20wie%20geht%20es%20dir%3F");
            const auto dictionary = client.Get("/dictionary?langpair=de|en&q=Haus&hl=en");
            const auto translate = client.Get("/ajax/services/language/translate?q=The%20dog&langpair=en%7Ces");
            std::vector<std::string> wrong;
            // A client counts as good only if all three of its answers are right; each wrong one
            // adds a line to the failures.
            if (!detect || fieldAfter(detect->body, "language") != "de")
                wrong.push_back(describe("detect", detect));
            if (!dictionary || dictionary->body.find("\"dct-tt\">house</span>\n") == std::string::npos)
                wrong.push_back(describe("dictionary", dictionary));
            if (!translate || translatedTextLikeClient(translate->body) != "El perro")
                wrong.push_back(describe("translate", translate));
            if (wrong.empty())
                ++good;
            // The lock is taken only to append, after the requests are done, so clients never wait
            // on each other while requesting.
            const std::lock_guard lock(failuresLock);
            failures.insert(failures.end(), wrong.begin(), wrong.end());
        });
    for (auto& t : threads)
        t.join();
    // On failure the gathered descriptions are printed, one per wrong answer.
    EXPECT_EQ(good.load(), clients) << ::testing::PrintToString(failures);
    EXPECT_TRUE(service.isAlive());
}

TEST(ServiceRobustness, NothingFromARequestReachesAShellOrAPath)
{
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    const std::string marker = "/tmp/polyglade-service-injection-marker";
    // Removing any marker left from an earlier run keeps the final check meaningful.
    std::remove(marker.c_str());
    const std::string attacks[] = {
        "$(touch " + marker + ")", "`touch " + marker + "`", "; touch " + marker, "| touch " + marker,
        "\\$(touch " + marker + ")", "^touch/" + marker + "$", "../../../../etc/passwd",
    };
    // Each string is encoded as the client would and sent as q to translate, dictionary and
    // detect; any status is accepted, as long as an answer arrives.
    for (const auto& attack : attacks)
    {
        const auto encoded = encodeLikeClient(attack);
        for (const std::string& url : std::vector<std::string>{"/ajax/services/language/translate?q=" + encoded + "&langpair=en%7Ces",
                                      "/dictionary?langpair=de|en&q=" + encoded,
                                      "/ajax/services/language/detect?q=" + encoded})
        {
            const auto result = service.get(url);
            ASSERT_TRUE(result) << url;
            // "root:" starts the first line of /etc/passwd, so its presence would mean that file's
            // contents were sent back.
            EXPECT_EQ(result->body.find("root:"), std::string::npos);
        }
    }
    // If any string had reached a shell, touch would have created the marker file.
    EXPECT_FALSE(std::ifstream(marker).good());
    EXPECT_TRUE(service.isAlive());
}
