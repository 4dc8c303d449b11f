#include "ServiceProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <juce_cryptography/juce_cryptography.h>

using polyglade::test::ServiceProcess;

namespace
{
const std::string translateUrl = "/ajax/services/language/translate?v=1.0&q=The%20dog&langpair=en%7Ces";
}

TEST(ServiceLifecycle, AnnouncesItsAddressAndEndsCleanlyOnSigterm)
{
    ServiceProcess service;
    ASSERT_TRUE(service.started()) << service.announcement();
    EXPECT_EQ(service.announcement(),
              "polyglade-service listening on http://127.0.0.1:" + std::to_string(service.portNumber()) + "\n");
    // Pipelines are running: they must end with the service.
    ASSERT_TRUE(service.get(translateUrl));
    const auto stages = service.childProcesses();
    EXPECT_FALSE(stages.empty());
    EXPECT_EQ(service.stop(), 0);
    for (pid_t pid : stages)
        EXPECT_NE(kill(pid, 0), 0) << "stage " << pid << " outlived the service";
}

TEST(ServiceLifecycle, RefusesToStartOnANetworkAddressWithoutAKey)
{
    const auto outcome = ServiceProcess::runToEnd({"--listen", "0.0.0.0", "--port", "0"});
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_NE(outcome.output.find("--key"), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output.find("listening on http"), std::string::npos);
}

TEST(ServiceLifecycle, CommandLineHelpAndMistakes)
{
    const auto help = ServiceProcess::runToEnd({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    for (const char* option : {"--port", "--listen", "--key", "--releases", "--engines", "--help"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;

    for (const std::vector<std::string>& args : {std::vector<std::string>{"--bogus"},
                                                 std::vector<std::string>{"--port", "http"},
                                                 std::vector<std::string>{"--releases", "/nonexistent/releases"}})
    {
        const auto outcome = ServiceProcess::runToEnd(args);
        EXPECT_EQ(outcome.exitStatus, 2) << args[0];
        EXPECT_NE(outcome.output.find("polyglade-service: "), std::string::npos) << outcome.output;
    }
}

TEST(ServiceLifecycle, APortInUseIsReportedNotIgnored)
{
    ServiceProcess first;
    ASSERT_TRUE(first.started());
    const auto second = ServiceProcess::runToEnd({"--port", std::to_string(first.portNumber())});
    EXPECT_EQ(second.exitStatus, 1);
    EXPECT_NE(second.output.find("cannot listen"), std::string::npos) << second.output;
}

TEST(ServiceLifecycle, AConfiguredKeyIsRequiredOnEveryTranslationRequest)
{
    const std::string key = "test-key_0123456789";
    ServiceProcess service({"--key", key});
    ASSERT_TRUE(service.started());

    const std::string refusal =
        "{\"responseData\":null,\"responseDetails\":\"invalid or missing key\",\"responseStatus\":403}";
    for (const std::string& url : std::vector<std::string>{translateUrl, translateUrl + "&key=wrong", translateUrl + "&key=" + key + "x",
                                  translateUrl + "&key=" + key.substr(1),
                                  "/ajax/services/language/detect?q=Guten%20Morgen"})
    {
        const auto result = service.get(url);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 403) << url;
        EXPECT_EQ(result->body, refusal) << url;
    }
    const auto page = service.get("/dictionary?langpair=de|en&q=Haus&hl=en");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 403);
    EXPECT_EQ(page->body.find("dct-elb"), std::string::npos);

    const auto accepted = service.get(translateUrl + "&key=" + key);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(polyglade::test::translatedTextLikeClient(accepted->body), "El perro");
    const auto dictionary = service.get("/dictionary?langpair=de|en&key=" + key + "&q=Haus&hl=en");
    ASSERT_TRUE(dictionary);
    EXPECT_NE(dictionary->body.find("dct-elb"), std::string::npos);

    // The update check carries no key in the client; it must keep working.
    const auto version = service.get("/update/checkVersion.php");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->body.rfind("v=" POLYGLADE_VERSION_STRING ",", 0), 0u);
}

TEST(ServiceLifecycle, WithoutReleaseFolderTheServiceAnnouncesTheClientsOwnVersion)
{
    ServiceProcess service;
    ASSERT_TRUE(service.started());
    const auto version = service.get("/update/checkVersion.php");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->status, 200);
    EXPECT_EQ(version->body.rfind("v=" POLYGLADE_VERSION_STRING ",", 0), 0u) << version->body;
    const size_t md5 = version->body.find("MD5=");
    ASSERT_NE(md5, std::string::npos);
    EXPECT_EQ(version->body.substr(md5 + 4, 32).find_first_not_of("0123456789abcdef"), std::string::npos);

    const auto download = service.get("/update/download.php");
    ASSERT_TRUE(download);
    EXPECT_EQ(download->status, 404);
    EXPECT_TRUE(download->body.empty()) << "an error text must not pass for a program";
}

TEST(ServiceLifecycle, ReleaseFolderAnswersVersionDigestAndProgram)
{
    polyglade::test::TemporaryFolder releases;
    juce::MemoryBlock program;
    for (int i = 0; i < 300000; ++i)
        program.append(juce::String(i).toRawUTF8(), 3);
    ASSERT_TRUE(releases.file("Polyglade.exe").replaceWithData(program.getData(), program.getSize()));
    ASSERT_TRUE(releases.file("VERSION").replaceWithText("1.70\n"));

    ServiceProcess service({"--releases", releases.folder().getFullPathName().toStdString()});
    ASSERT_TRUE(service.started());
    const auto version = service.get("/update/checkVersion.php");
    ASSERT_TRUE(version);
    const juce::String expectedMd5 = juce::MD5(program).toHexString();
    EXPECT_EQ(version->body, "v=1.70,MD5=" + expectedMd5.toStdString() + ",\n");

    const auto download = service.get("/update/download.php");
    ASSERT_TRUE(download);
    EXPECT_EQ(download->status, 200);
    ASSERT_EQ(download->body.size(), program.getSize());
    EXPECT_EQ(std::memcmp(download->body.data(), program.getData(), program.getSize()), 0);

    // A new release dropped into the folder is announced without a restart.
    ASSERT_TRUE(releases.file("Polyglade.exe").replaceWithText("new program"));
    ASSERT_TRUE(releases.file("VERSION").replaceWithText("1.71"));
    const auto newer = service.get("/update/checkVersion.php");
    ASSERT_TRUE(newer);
    EXPECT_EQ(newer->body, "v=1.71,MD5=" + juce::MD5(juce::String("new program").toUTF8()).toHexString().toStdString() + ",\n");
}

TEST(ServiceLifecycle, UnusableReleaseFolderIsRefusedAtStart)
{
    polyglade::test::TemporaryFolder releases;
    ASSERT_TRUE(releases.file("VERSION").replaceWithText("1.70, MD5=forged"));
    ASSERT_TRUE(releases.file("Polyglade.exe").replaceWithText("x"));
    const auto badVersion = ServiceProcess::runToEnd({"--releases", releases.folder().getFullPathName().toStdString()});
    EXPECT_EQ(badVersion.exitStatus, 2);
    EXPECT_NE(badVersion.output.find("VERSION"), std::string::npos) << badVersion.output;

    ASSERT_TRUE(releases.file("VERSION").replaceWithText("1.70"));
    ASSERT_TRUE(releases.file("Polyglade.exe").deleteFile());
    const auto noProgram = ServiceProcess::runToEnd({"--releases", releases.folder().getFullPathName().toStdString()});
    EXPECT_EQ(noProgram.exitStatus, 2);
    EXPECT_NE(noProgram.output.find("Polyglade.exe"), std::string::npos) << noProgram.output;
}
