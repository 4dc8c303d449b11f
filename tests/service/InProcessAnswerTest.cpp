#include "TranslationService.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <thread>

using namespace polyglade;

// answer() is how the fuzzer reaches the request handling without a socket: for the same
// request it must give what the server gives over HTTP, key check and errors included.
TEST(InProcessAnswer, GivesWhatTheServerSendsOverHttp)
{
    test::TemporaryFolder folder;
    TranslationService::Folders folders;
    folders.sentenceEngine = folder.folder().getFullPathName().toStdString(); // no pipelines
    ServiceOptions options;
    options.port = 0;
    options.key = "test-key";
    TranslationService service(options, "1.0", folders);
    const int port = service.bind();
    ASSERT_GT(port, 0);
    std::thread serving([&] { service.run(); });

    const struct
    {
        const char* method;
        std::string target;
    } cases[] = {
        {"GET", "/ajax/services/language/detect?v=1.0&key=test-key&q=Das%20Haus%20ist%20sehr%20gro%C3%9F"},
        {"GET", "/ajax/services/language/detect?v=1.0&key=wrong&q=Haus"},
        {"GET", "/ajax/services/language/detect?v=1.0&key=test-key"},
        {"GET", "/ajax/services/language/detect?v=1.0&key=test-key&q=%FF"},
        {"GET", "/ajax/services/language/translate?v=1.0&key=test-key&q=Haus&langpair=de%7Cde"},
        {"GET", "/ajax/services/language/translate?v=1.0&key=test-key&q=Haus&langpair=xx%7Cen"},
        {"GET", "/dictionary?langpair=de|en&q=Haus&hl=en"},
        {"GET", "/update/checkVersion.php"},
        {"GET", "/update/checkVersionXphp"},
        {"GET", "/update/download.php"},
        {"GET", "/nowhere?key=test-key"},
        {"HEAD", "/update/checkVersion.php"},
        {"POST", "/update/checkVersion.php"},
    };
    httplib::Client client("127.0.0.1", port);
    for (const auto& c : cases)
    {
        httplib::Request request;
        request.method = c.method;
        request.target = c.target;
        const auto question = request.target.find('?');
        request.path = httplib::detail::decode_url(request.target.substr(0, question), false);
        httplib::Response inProcess;
        service.answer(request, inProcess);

        httplib::Request overHttp = request;
        overHttp.path = c.target; // the client sends the target as it is
        const auto sent = client.send(overHttp);
        ASSERT_TRUE(sent) << c.method << " " << c.target;
        EXPECT_EQ(inProcess.status, sent->status) << c.method << " " << c.target;
        if (std::string(c.method) != "HEAD")
            EXPECT_EQ(inProcess.body, sent->body) << c.method << " " << c.target;
        EXPECT_EQ(inProcess.get_header_value("Content-Type"), sent->get_header_value("Content-Type"))
            << c.method << " " << c.target;
    }
    service.stop();
    serving.join();
}

// A stop signal can come the moment the address is announced, before the serving thread has
// begun to listen. The service must end all the same, not listen on for good.
TEST(InProcessAnswer, AStopBeforeOrJustAsServingBeginsEndsIt)
{
    test::TemporaryFolder folder;
    TranslationService::Folders folders;
    folders.sentenceEngine = folder.folder().getFullPathName().toStdString();
    ServiceOptions options;
    options.port = 0;

    {
        TranslationService service(options, "1.0", folders);
        ASSERT_GT(service.bind(), 0);
        service.stop();
        EXPECT_TRUE(service.run()); // returns at once
    }
    for (int round = 0; round < 50; ++round)
    {
        TranslationService service(options, "1.0", folders);
        ASSERT_GT(service.bind(), 0);
        std::thread serving([&] { service.run(); });
        if (round % 2 == 1)
            std::this_thread::yield();
        service.stop();
        serving.join();
    }
}
