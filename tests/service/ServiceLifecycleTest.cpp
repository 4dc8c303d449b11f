/*
 * Starts the service as a separate process and checks its life from outside. It also runs the
 * service to completion with given arguments and checks exit statuses and output. The tests cover
 * the startup announcement, pipeline child processes ending with the service on stop, command-line
 * errors, key checks on every request, and the update endpoints. Release tests write VERSION, the
 * program and signature files into a TemporaryFolder, then change them while the service runs, to
 * show that the answers follow the folder without a restart. The two helpers in the anonymous
 * namespace verify a detached signature and pull one comma-ended field out of a version answer.
 */
#include "ServiceProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <juce_cryptography/juce_cryptography.h>

#include "ReleaseSigning.h"

#include <sodium.h>

using polyglade::test::ServiceProcess;

namespace
{
// Carries no key, so a keyless service serves it and a keyed one must refuse it. The pair is
// encoded as en%7Ces.
const std::string translateUrl = "/ajax/services/language/translate?v=1.0&q=The%20dog&langpair=en%7Ces";
}

// The announcement must be exactly one line naming the loopback address and the port, including
// the final line feed.
TEST(ServiceLifecycle, AnnouncesItsAddressAndEndsCleanlyOnSigterm)
{
    ServiceProcess service;
    ASSERT_TRUE(service.started()) << service.announcement();
    EXPECT_EQ(service.announcement(),
              "polyglade-service listening on http://127.0.0.1:" + std::to_string(service.portNumber()) + "\n");
    // Pipelines are running: they must end with the service.
    ASSERT_TRUE(service.get(translateUrl));
    // Read after a translation request, so the pipeline stages exist to be listed.
    const auto stages = service.childProcesses();
    EXPECT_FALSE(stages.empty());
    // The service must exit with status 0 when stopped.
    EXPECT_EQ(service.stop(), 0);
    // kill with signal 0 sends nothing and fails only if the process cannot be signalled, so a
    // zero result means a stage is still alive.
    for (pid_t pid : stages)
        EXPECT_NE(kill(pid, 0), 0) << "stage " << pid << " outlived the service";
}

// Binding to every interface without a key must fail before listening: exit status 2, a hint
// naming --key, and no announcement.
TEST(ServiceLifecycle, RefusesToStartOnANetworkAddressWithoutAKey)
{
    // Port 0 keeps the test from depending on a free fixed port, since the run must end before it
    // binds.
    const auto outcome = ServiceProcess::runToEnd({"--listen", "0.0.0.0", "--port", "0"});
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_NE(outcome.output.find("--key"), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output.find("listening on http"), std::string::npos);
}

// --help exits 0 and lists every option. Each mistake exits 2 and prints the program's name as a
// prefix.
TEST(ServiceLifecycle, CommandLineHelpAndMistakes)
{
    const auto help = ServiceProcess::runToEnd({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    for (const char* option : {"--port", "--listen", "--key", "--releases", "--engines", "--help"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;

    // An unknown option, a port that is not a number, and a releases folder that does not exist.
    // The last shows the folder is checked at start, not first on a request.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--bogus"},
                                                 std::vector<std::string>{"--port", "http"},
                                                 std::vector<std::string>{"--releases", "/nonexistent/releases"}})
    {
        const auto outcome = ServiceProcess::runToEnd(args);
        EXPECT_EQ(outcome.exitStatus, 2) << args[0];
        EXPECT_NE(outcome.output.find("polyglade-service: "), std::string::npos) << outcome.output;
    }
}

// A port in use gives exit status 1, not the status 2 of argument errors, and a "cannot listen"
// message.
TEST(ServiceLifecycle, APortInUseIsReportedNotIgnored)
{
    ServiceProcess first;
    ASSERT_TRUE(first.started());
    // The same port as the running service, so binding is sure to fail.
    const auto second = ServiceProcess::runToEnd({"--port", std::to_string(first.portNumber())});
    EXPECT_EQ(second.exitStatus, 1);
    EXPECT_NE(second.output.find("cannot listen"), std::string::npos) << second.output;
}

TEST(ServiceLifecycle, AConfiguredKeyIsRequiredOnEveryTranslationRequest)
{
    // Uses only '-', '_', letters and digits, all of which the option parser accepts in a key.
    const std::string key = "test-key_0123456789";
    ServiceProcess service({"--key", key});
    ASSERT_TRUE(service.started());

    const std::string refusal =
        "{\"responseData\":null,\"responseDetails\":\"invalid or missing key\",\"responseStatus\":403}";
    // No key, a wrong key, the key with one extra character, and the key without its first
    // character. Together they show the whole key is compared, not just a prefix. The detect URL
    // without v or key shows the check covers every translation endpoint.
    for (const std::string& url : std::vector<std::string>{translateUrl, translateUrl + "&key=wrong", translateUrl + "&key=" + key + "x",
                                  translateUrl + "&key=" + key.substr(1),
                                  "/ajax/services/language/detect?q=Guten%20Morgen"})
    {
        const auto result = service.get(url);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 403) << url;
        EXPECT_EQ(result->body, refusal) << url;
    }
    // Dictionary pages need the key too, and a refused page must not contain an entry block.
    const auto page = service.get("/dictionary?langpair=de|en&q=Haus&hl=en");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 403);
    EXPECT_EQ(page->body.find("dct-elb"), std::string::npos);

    // The same URL with the right key appended is translated normally.
    const auto accepted = service.get(translateUrl + "&key=" + key);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(polyglade::test::translatedTextLikeClient(accepted->body), "El perro");
    // The key may sit between other dictionary parameters and is still found.
    const auto dictionary = service.get("/dictionary?langpair=de|en&key=" + key + "&q=Haus&hl=en");
    ASSERT_TRUE(dictionary);
    EXPECT_NE(dictionary->body.find("dct-elb"), std::string::npos);

    // The update check carries no key in the client; it must keep working.
    const auto version = service.get("/update/checkVersion.php");
    // The version check must still work without a key.
    ASSERT_TRUE(version);
    // rfind with position 0 can only match at the start, so this is a starts-with check. The
    // version macro is joined to the literal at compile time.
    EXPECT_EQ(version->body.rfind("v=" POLYGLADE_VERSION_STRING ",", 0), 0u);
}

// A keyed service used to call every query it could not decode a wrong key, also when the
// key was right and another parameter was broken; nothing was served either way.
TEST(ServiceLifecycle, AKeyedServiceNamesABrokenQueryAsSuchAndStillServesNothing)
{
    // Each case breaks the percent-encoding in a different way, with the key given, missing,
    // before or after the broken parameter.
    const std::string key = "test-key_0123456789";
    ServiceProcess service({"--key", key});
    ASSERT_TRUE(service.started());
    // The same 400 body whether or not the key is present and right.
    const std::string broken = "{\"responseData\":null,\"responseDetails\":\"invalid percent-encoding in the "
                               "query\",\"responseStatus\":400}";
    // "%ZZ" has non-hex digits, and "%4" is cut off at the end of the query.
    const struct
    {
        std::string url;
        std::string body; // "" for a dictionary page
    } cases[] = {
        {"/ajax/services/language/translate?q=a%ZZb&langpair=en%7Ces&key=" + key, broken},
        {"/ajax/services/language/detect?q=abc%4&key=" + key, broken},
        {"/ajax/services/language/detect?key=" + key + "&q=abc%4", broken},
        // Without the key the answer is the same: it tells nothing about the key.
        {"/ajax/services/language/detect?q=abc%4", broken},
        {"/?%ZZ", broken},
        {"/dictionary?langpair=de|en&q=Haus%G1&key=" + key, ""},
    };
    for (const auto& c : cases)
    {
        const auto result = service.get(c.url);
        ASSERT_TRUE(result) << c.url;
        EXPECT_EQ(result->status, 400) << c.url;
        // A dictionary page is HTML, so only the message text is searched for, not a whole body.
        if (!c.body.empty())
            EXPECT_EQ(result->body, c.body) << c.url;
        else
        {
            EXPECT_NE(result->body.find("invalid percent-encoding in the query"), std::string::npos) << result->body;
            EXPECT_EQ(result->body.find("dct-elb"), std::string::npos);
        }
        // No refusal may show the service's name and version.
        EXPECT_EQ(result->body.find("polyglade-service " POLYGLADE_VERSION_STRING), std::string::npos) << c.url;
    }
}

// With no release folder, the version check reports this build's own version, with a 32-digit
// lowercase hex MD5 field.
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
    // 4 is the length of "MD5=", so the substring holds the 32 digits that follow it.
    EXPECT_EQ(version->body.substr(md5 + 4, 32).find_first_not_of("0123456789abcdef"), std::string::npos);

    // With nothing to serve, the download is a 404 with an empty body.
    const auto download = service.get("/update/download.php");
    ASSERT_TRUE(download);
    EXPECT_EQ(download->status, 404);
    EXPECT_TRUE(download->body.empty()) << "an error text must not pass for a program";
}

TEST(ServiceLifecycle, ReleaseFolderAnswersVersionDigestAndProgram)
{
    polyglade::test::TemporaryFolder releases;
    // Grown by a stream: a block appended to 300,000 times is reallocated as often, which
    // takes minutes under AddressSanitizer's allocator.
    juce::MemoryOutputStream built;
    // Writes the first three bytes of each zero-padded number: 7 gives "007", and 12345 gives
    // "123". 300,000 writes make a 900,000-byte program.
    for (int i = 0; i < 300000; ++i)
        built.write(juce::String(i).paddedLeft('0', 3).toRawUTF8(), 3);
    const juce::MemoryBlock program = built.getMemoryBlock();
    ASSERT_TRUE(releases.file("Polyglade.exe").replaceWithData(program.getData(), program.getSize()));
    // The line feed in VERSION must not appear in the answer, as the exact comparison below shows.
    ASSERT_TRUE(releases.file("VERSION").replaceWithText("1.70\n"));

    // The folder is checked when the service starts, so the files are written first.
    ServiceProcess service({"--releases", releases.folder().getFullPathName().toStdString()});
    ASSERT_TRUE(service.started());
    const auto version = service.get("/update/checkVersion.php");
    ASSERT_TRUE(version);
    const juce::String expectedMd5 = juce::MD5(program).toHexString();
    // The whole answer is compared: version, MD5 of the exact bytes, and a final comma and line
    // feed.
    EXPECT_EQ(version->body, "v=1.70,MD5=" + expectedMd5.toStdString() + ",\n");

    const auto download = service.get("/update/download.php");
    ASSERT_TRUE(download);
    EXPECT_EQ(download->status, 200);
    // The size is asserted before memcmp, so a short body cannot be read past its end.
    ASSERT_EQ(download->body.size(), program.getSize());
    EXPECT_EQ(std::memcmp(download->body.data(), program.getData(), program.getSize()), 0);

    // A new release dropped into the folder is announced without a restart.
    ASSERT_TRUE(releases.file("Polyglade.exe").replaceWithText("new program"));
    // Written without a line feed, so a VERSION file is accepted with or without one.
    ASSERT_TRUE(releases.file("VERSION").replaceWithText("1.71"));
    const auto newer = service.get("/update/checkVersion.php");
    ASSERT_TRUE(newer);
    // The digest is computed over the UTF-8 bytes of the new text, matching what replaceWithText
    // wrote.
    EXPECT_EQ(newer->body, "v=1.71,MD5=" + juce::MD5(juce::String("new program").toUTF8()).toHexString().toStdString() + ",\n");
}

// The service checks the release folder at start and exits 2 naming the faulty file.
TEST(ServiceLifecycle, UnusableReleaseFolderIsRefusedAtStart)
{
    polyglade::test::TemporaryFolder releases;
    // A version holding a comma and another field must be refused, because the answer is itself a
    // comma-separated list.
    ASSERT_TRUE(releases.file("VERSION").replaceWithText("1.70, MD5=forged"));
    ASSERT_TRUE(releases.file("Polyglade.exe").replaceWithText("x"));
    const auto badVersion = ServiceProcess::runToEnd({"--releases", releases.folder().getFullPathName().toStdString()});
    EXPECT_EQ(badVersion.exitStatus, 2);
    EXPECT_NE(badVersion.output.find("VERSION"), std::string::npos) << badVersion.output;

    // Once VERSION is valid again, the missing program becomes the error.
    ASSERT_TRUE(releases.file("VERSION").replaceWithText("1.70"));
    ASSERT_TRUE(releases.file("Polyglade.exe").deleteFile());
    const auto noProgram = ServiceProcess::runToEnd({"--releases", releases.folder().getFullPathName().toStdString()});
    EXPECT_EQ(noProgram.exitStatus, 2);
    EXPECT_NE(noProgram.output.find("Polyglade.exe"), std::string::npos) << noProgram.output;
}

namespace
{
// A signature that is not hex, or whose length is not crypto_sign_BYTES, fails before libsodium is
// called. crypto_sign_verify_detached returns 0 only for a valid signature of these exact bytes
// under this public key.
bool verifies(const std::string& signatureHex, const juce::MemoryBlock& program, const polyglade::PublicKey& key)
{
    const auto signature = polyglade::fromHex(signatureHex);
    return signature && signature->size() == crypto_sign_BYTES
        && crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->data()),
                                       static_cast<const unsigned char*>(program.getData()), program.getSize(),
                                       key.data()) == 0;
}

// Returns the text between the marker and the next comma, or to the end if there is no comma, or
// empty if there is no marker. For "v=1.70,MD5=ab,SIG=cd,\n" and "SIG=", it returns "cd".
std::string fieldOf(const std::string& answer, const std::string& marker)
{
    const auto at = answer.find(marker);
    if (at == std::string::npos)
        return {};
    const auto end = answer.find(',', at);
    // When no comma follows, the rest of the answer is returned, including any line feed.
    return answer.substr(at + marker.size(), end == std::string::npos ? std::string::npos : end - at - marker.size());
}
}

// With a signing key, the service signs the program it serves, and signs it again when the program
// changes. Without a key, it passes on a well-formed signature file. A signing-key file that is
// not a secret key is refused at start.
TEST(ServiceLifecycle, SigningKeySignsTheReleaseAndASignatureFileIsAnnouncedWithoutOne)
{
    polyglade::test::TemporaryFolder releases;
    // A fresh key pair for each run. Only the public half is used to verify, and the secret half
    // goes to the service through the key file.
    const auto pair = polyglade::generateKeyPair();
    const auto keyFile = releases.file("release.key");
    ASSERT_TRUE(polyglade::writeSecretKeyFile(keyFile.getFullPathName().toStdString(), pair.secretKey));
    // "program bytes " is 14 characters, repeated 5000 times, so the program is 70,000 bytes.
    const auto program = juce::String::repeatedString("program bytes ", 5000);
    ASSERT_TRUE(releases.file("Polyglade.exe").replaceWithText(program));
    ASSERT_TRUE(releases.file("VERSION").replaceWithText("1.70"));
    // The signature is checked against the bytes read back from disk, so the test does not depend
    // on how the text was encoded when written.
    juce::MemoryBlock bytes;
    ASSERT_TRUE(releases.file("Polyglade.exe").loadFileAsData(bytes));

    const auto folder = releases.folder().getFullPathName().toStdString();
    {
        ServiceProcess service({"--releases", folder, "--signing-key", keyFile.getFullPathName().toStdString()});
        ASSERT_TRUE(service.started());
        const auto version = service.get("/update/checkVersion.php");
        ASSERT_TRUE(version);
        // The SIG field must come right after the MD5 field.
        EXPECT_EQ(version->body.rfind("v=1.70,MD5=" + juce::MD5(bytes).toHexString().toStdString() + ",SIG=", 0), 0u)
            << version->body;
        EXPECT_TRUE(verifies(fieldOf(version->body, "SIG="), bytes, pair.publicKey)) << version->body;

        // A new program is signed anew.
        ASSERT_TRUE(releases.file("Polyglade.exe").replaceWithText("another program"));
        juce::MemoryBlock another;
        ASSERT_TRUE(releases.file("Polyglade.exe").loadFileAsData(another));
        // Same service, new file: the signature must match the new bytes.
        const auto newer = service.get("/update/checkVersion.php");
        ASSERT_TRUE(newer);
        EXPECT_TRUE(verifies(fieldOf(newer->body, "SIG="), another, pair.publicKey)) << newer->body;
        // The original program is restored, so the signature file written below matches what the
        // next service serves.
        ASSERT_TRUE(releases.file("Polyglade.exe").replaceWithData(bytes.getData(), bytes.getSize()));
    }
    {
        // Without a key the service announces the signature the release tool wrote.
        const auto signature = polyglade::signatureHex(std::string(static_cast<const char*>(bytes.getData()), bytes.getSize()),
                                                       pair.secretKey);
        // Written with a line feed, which must not appear in the announced field.
        ASSERT_TRUE(releases.file("Polyglade.exe.sig").replaceWithText(signature + "\n"));
        ServiceProcess service({"--releases", folder});
        ASSERT_TRUE(service.started());
        const auto version = service.get("/update/checkVersion.php");
        ASSERT_TRUE(version);
        // A keyless service announces the file's signature unchanged.
        EXPECT_EQ(fieldOf(version->body, "SIG="), signature);

        // Anything else in that file is not passed on as a signature.
        ASSERT_TRUE(releases.file("Polyglade.exe.sig").replaceWithText("SIG=forged,v=9.99"));
        // The same running service reads the signature file again on each check.
        const auto forged = service.get("/update/checkVersion.php");
        ASSERT_TRUE(forged);
        // A file that is not a bare signature leaves the SIG field out entirely, rather than
        // sending an empty or forged one.
        EXPECT_EQ(forged->body, "v=1.70,MD5=" + juce::MD5(bytes).toHexString().toStdString() + ",\n");
    }

    // Points --signing-key at the VERSION file, which exists but is not a secret key.
    const auto badKey = ServiceProcess::runToEnd({"--releases", folder, "--signing-key", folder + "/VERSION"});
    EXPECT_EQ(badKey.exitStatus, 2);
    EXPECT_NE(badKey.output.find("secret key"), std::string::npos) << badKey.output;
}

// Once the service is running, a broken folder is not fatal. The version check falls back to this
// build's own version, and download gives an empty 404.
TEST(ServiceLifecycle, ReleaseFolderBrokenWhileRunningAnnouncesTheOwnVersionNotAFailedUpdate)
{
    polyglade::test::TemporaryFolder releases;
    ASSERT_TRUE(releases.file("Polyglade.exe").replaceWithText("program"));
    ASSERT_TRUE(releases.file("VERSION").replaceWithText("1.70"));
    ServiceProcess service({"--releases", releases.folder().getFullPathName().toStdString()});
    ASSERT_TRUE(service.started());

    // Deleting the program after start must not make the service claim an update it cannot serve.
    ASSERT_TRUE(releases.file("Polyglade.exe").deleteFile());
    const auto version = service.get("/update/checkVersion.php");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->status, 200);
    EXPECT_EQ(version->body.rfind("v=" POLYGLADE_VERSION_STRING ",", 0), 0u) << version->body;
    const auto download = service.get("/update/download.php");
    ASSERT_TRUE(download);
    EXPECT_EQ(download->status, 404);
    EXPECT_TRUE(download->body.empty());

    // The program is back but VERSION is unreadable, which falls back to the own version in the
    // same way.
    ASSERT_TRUE(releases.file("Polyglade.exe").replaceWithText("program"));
    ASSERT_TRUE(releases.file("VERSION").replaceWithText("not a version!"));
    const auto badVersion = service.get("/update/checkVersion.php");
    ASSERT_TRUE(badVersion);
    EXPECT_EQ(badVersion->body.rfind("v=" POLYGLADE_VERSION_STRING ",", 0), 0u) << badVersion->body;
}
