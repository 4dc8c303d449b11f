/*
 * Drives the whole update check through UpdateCheckRig against a scripted HTTP server. The rig
 * holds the setup (program version, curl, whether the program may be replaced), the settings, the
 * recorded dialogs and the updater launches. check returns 0 when the start goes on, -1 when the
 * program quits for the updater, and 1 when the user chose Retry. Each test scripts the version
 * answer and the download, runs check one or more times, then inspects dialogs, files, launches,
 * the justUpdatedMyself flag and the detection timeout. A fresh rig is used wherever a case must
 * begin with clean settings and files.
 */
#include <gtest/gtest.h>
#include "UpdateTestSupport.h"
#include "settings/SettingsStore.h"

using namespace polyglade;
using polyglade::test::ScriptedAnswer;
using polyglade::test::ScriptedHttpPeer;

namespace
{
// An update server whose answers the test writes: the version answer and the bytes the
// download delivers.
struct ScriptedReleaseServer
{
    ScriptedHttpPeer peer;

    // Each call replaces both routes, so a later answer overrides an earlier one. downloadStatus
    // lets only the download fail.
    void answer(const juce::String& versionText, const juce::MemoryBlock& download, int downloadStatus = 200)
    {
        peer.route("/update/checkVersion.php", ScriptedAnswer::text(versionText.toStdString()));
        // Copies the block with its explicit size, so zero bytes in the program survive.
        auto body = ScriptedAnswer::text(std::string(static_cast<const char*>(download.getData()), download.getSize()),
                                         downloadStatus, "application/octet-stream");
        peer.route("/update/download.php", body);
    }
    juce::String host() const { return peer.hostAndPort(); }
};

class UpdateCheck : public testing::Test
{
protected:
    void SetUp() override
    {
        // Skips every test of the fixture when libcurl could not be loaded.
        if (rig.curl == nullptr)
            GTEST_SKIP() << "libcurl cannot be loaded";
    }

    // Reads false when the key is absent.
    bool flag() { return SettingsStore::readFlag(*rig.settings, SettingsKeys::justUpdatedMyself, false); }
    bool nothingWritten() const
    {
        // Nothing was written or launched: no downloaded program, no updater file and no launch.
        return !rig.downloadedProgram().exists() && !rig.updaterFile().exists() && rig.launches.empty();
    }

    // Members are initialised in declaration order, so the key must come before the rig that takes
    // its public key.
    test::ThrowawayKey key;
    test::UpdateCheckRig rig { key.publicKey };
    ScriptedReleaseServer server;
};
}

TEST_F(UpdateCheck, SameVersionGoesOnWithoutWindowOrMessage)
{
    const auto program = test::programBytes("1.62");
    server.answer(test::versionAnswerText("1.62", program, key.sign(program)), program);
    // The rig's program version is 1.62, as the caption elsewhere shows, so the matching answer
    // means nothing to do and no download is requested.
    EXPECT_EQ(rig.check(server.host()), 0);
    EXPECT_TRUE(rig.dialogs.captions.isEmpty());
    EXPECT_TRUE(rig.dialogs.messages.isEmpty());
    EXPECT_TRUE(rig.dialogs.retryBoxes.isEmpty());
    EXPECT_TRUE(server.peer.requestsTo("/update/download.php").empty());
    EXPECT_TRUE(nothingWritten());
    // 800 stays because no update happened; after an update it becomes 500.
    EXPECT_EQ(rig.timeoutDetection, 800) << "TimeoutDetection is reset only after an update";
}

TEST_F(UpdateCheck, SignedNewVersionIsWrittenAndHandedToTheUpdaterThenTheNextStartIsUpToDate)
{
    const auto program = test::programBytes("1.70");
    server.answer(test::versionAnswerText("1.70", program, key.sign(program)), program);
    EXPECT_EQ(rig.check(server.host()), -1) << "the program quits, the updater takes over";
    EXPECT_EQ(rig.dialogs.captions, juce::StringArray { "Aktualisiere 1.62 --> 1.70" });
    EXPECT_EQ(rig.dialogs.windowsClosed, 1);
    EXPECT_TRUE(rig.dialogs.messages.isEmpty()) << rig.dialogs.messages.joinIntoString("|");

    juce::MemoryBlock written;
    ASSERT_TRUE(rig.downloadedProgram().loadFileAsData(written));
    EXPECT_EQ(written, program);
    // The download is stored as Polyglade_ with the platform's program name form, beside the
    // running program.
    EXPECT_EQ(rig.downloadedProgram().getFileName(), programFileName("Polyglade_"));
    ASSERT_EQ(rig.launches.size(), 1u);
    EXPECT_EQ(rig.launches[0].updater, rig.updaterFile());
    EXPECT_EQ(rig.launches[0].programName, "Polyglade_");
    // The flag is set before quitting, so the next start knows it follows an update.
    EXPECT_TRUE(flag());
    const auto versionRequests = server.peer.requestsTo("/update/checkVersion.php");
    ASSERT_EQ(versionRequests.size(), 1u);
    EXPECT_EQ(versionRequests[0].headers["referer"], "http://polyglade.example/");

    // The new program starts: the versions match, the flag is cleared, the detection
    // timeout is back at its default.
    rig.setup.programVersion = "1.70";
    rig.launches.clear();
    EXPECT_EQ(rig.check(server.host()), 0);
    EXPECT_FALSE(flag());
    EXPECT_EQ(rig.timeoutDetection, 500);
    EXPECT_EQ(rig.settings->getIntValue(SettingsKeys::timeoutDetection), 500);
    EXPECT_TRUE(rig.launches.empty());
    // Still one caption, meaning no second update window opened.
    EXPECT_EQ(rig.dialogs.captions.size(), 1);
}

TEST_F(UpdateCheck, DigestInCapitalLettersAndVersionWithoutCommaAreAccepted)
{
    const auto program = test::programBytes("caps");
    // An upper-case digest followed by a trailing comma.
    server.answer("v=1.70,MD5=" + juce::MD5(program).toHexString().toUpperCase() + ",SIG=" + key.sign(program) + ",",
                  program);
    EXPECT_EQ(rig.check(server.host()), -1);

    // A fresh rig, because the first one now has the flag set and its files written.
    test::UpdateCheckRig second { key.publicKey };
    const auto signature = key.sign(program);
    // The version field comes last and has no comma, so it runs to the end of the text.
    server.answer("MD5=" + juce::MD5(program).toHexString() + ",SIG=" + signature + ",v=1.70", program);
    EXPECT_EQ(second.check(server.host()), -1);
    EXPECT_EQ(second.dialogs.captions, juce::StringArray { "Aktualisiere 1.62 --> 1.70" });
}

TEST_F(UpdateCheck, DownloadsThatDoNotMatchAreRejectedAndNothingIsWritten)
{
    const auto program = test::programBytes("genuine");
    auto tampered = program;
    static_cast<char*>(tampered.getData())[100] ^= 0x20;
    const test::ThrowawayKey stranger;
    const auto md5 = juce::MD5(program).toHexString();
    struct Case { const char* what; juce::String answer; juce::MemoryBlock delivered; };
    // Every case must fail either the digest or the signature. The second shows that a digest
    // matching tampered bytes is not enough, and the third that a matching digest without a
    // signature is refused.
    const Case cases[] = {
        { "tampered bytes, digest and signature of the genuine ones",
          test::versionAnswerText("1.70", program, key.sign(program)), tampered },
        { "tampered bytes with a digest that matches them",
          test::versionAnswerText("1.70", tampered, key.sign(program)), tampered },
        { "no signature (an answer of the old form)", test::versionAnswerText("1.70", program, {}), program },
        { "signed by another key", test::versionAnswerText("1.70", program, stranger.sign(program)), program },
        { "wrong digest", "v=1.70,MD5=" + juce::String::repeatedString("0", 32) + ",SIG=" + key.sign(program) + ",", program },
        { "no digest", "v=1.70,SIG=" + key.sign(program) + ",", program },
    };
    for (const auto& c : cases)
    {
        // A fresh rig per case, so no file, flag or dialog carries over from one case to the next.
        test::UpdateCheckRig fresh { key.publicKey };
        server.answer(c.answer, c.delivered);
        EXPECT_EQ(fresh.check(server.host()), 0) << c.what << ": the start goes on";
        EXPECT_FALSE(fresh.downloadedProgram().exists()) << c.what;
        EXPECT_TRUE(fresh.launches.empty()) << c.what;
        EXPECT_FALSE(SettingsStore::readFlag(*fresh.settings, SettingsKeys::justUpdatedMyself, false)) << c.what;
        // Every rejection shows exactly one checksum-mismatch message, and the update window is
        // closed once.
        EXPECT_EQ(fresh.dialogs.messages, juce::StringArray { updateFailureMessage(UpdateStatus::checksumMismatch) }) << c.what;
        EXPECT_EQ(fresh.dialogs.windowsClosed, 1) << c.what;
    }
}

TEST_F(UpdateCheck, UnreachableServerOffersRetryAndThenGoesOn)
{
    // A local port with nothing listening, so the connection fails.
    const auto closed = "127.0.0.1:" + juce::String(ScriptedHttpPeer::closedPort());
    // The answers are used in order: the first box gets Retry (check returns 1), the second gets
    // the other button (check returns 0).
    rig.dialogs.retryAnswers = { true, false };
    EXPECT_EQ(rig.check(closed), 1) << "Retry checks again";
    EXPECT_EQ(rig.check(closed), 0) << "the second button goes on with the start";
    EXPECT_EQ(rig.dialogs.retryBoxes.size(), 2);
    EXPECT_EQ(rig.dialogs.retryBoxes[0], updateFailureMessage(UpdateStatus::noResponse));
    EXPECT_TRUE(nothingWritten());

    // Retry with the server back: the check goes through.
    const auto program = test::programBytes("1.62");
    server.answer(test::versionAnswerText("1.62", program, key.sign(program)), program);
    EXPECT_EQ(rig.check(server.host()), 0);
}

TEST_F(UpdateCheck, FailedDownloadIsNoResponse)
{
    const auto program = test::programBytes("1.70");
    // A 404 with an empty body counts as no response and offers a retry, not a checksum failure.
    server.answer(test::versionAnswerText("1.70", program, key.sign(program)), {}, 404);
    EXPECT_EQ(rig.check(server.host()), 0);
    EXPECT_EQ(rig.dialogs.retryBoxes, juce::StringArray { updateFailureMessage(UpdateStatus::noResponse) });
    EXPECT_EQ(rig.dialogs.windowsClosed, 1);
    EXPECT_TRUE(nothingWritten());

    // An error page with a body is not a program either.
    test::UpdateCheckRig second { key.publicKey };
    const auto page = test::programBytes("error page", 300);
    // A 500 whose body matches its digest and signature is still refused because of the status.
    server.answer(test::versionAnswerText("1.70", page, key.sign(page)), page, 500);
    EXPECT_EQ(second.check(server.host()), 0);
    EXPECT_FALSE(second.downloadedProgram().exists());
}

TEST_F(UpdateCheck, StillOutdatedAfterAnUpdateIsReportedOnceAndTheNextStartTriesAgain)
{
    const auto program = test::programBytes("1.70");
    server.answer(test::versionAnswerText("1.70", program, key.sign(program)), program);
    // Set as if the updater had just run. The server still offers 1.70 while the rig reports 1.62,
    // so the update did not take.
    rig.settings->setValue(SettingsKeys::justUpdatedMyself, true);
    EXPECT_EQ(rig.check(server.host()), 0);
    EXPECT_EQ(rig.dialogs.messages, juce::StringArray { updateFailureMessage(UpdateStatus::stillOutdated) });
    EXPECT_TRUE(nothingWritten());
    EXPECT_FALSE(flag());
    // The flag is cleared and the timeout reset to 500 even though the update failed.
    EXPECT_EQ(rig.timeoutDetection, 500);

    // With the flag cleared, the same rig downloads again and quits for the updater.
    EXPECT_EQ(rig.check(server.host()), -1) << "the flag was cleared: the next start downloads again";
}

TEST_F(UpdateCheck, AProgramTheUserCannotReplaceOnlyAnnouncesTheNewVersionOnce)
{
    const auto program = test::programBytes("1.70");
    server.answer(test::versionAnswerText("1.70", program, key.sign(program)), program);
    // A program that may not be replaced gets a message naming the version and the download URL,
    // and no download is made.
    rig.setup.canReplaceProgram = false;
    EXPECT_EQ(rig.check(server.host()), 0);
    ASSERT_EQ(rig.dialogs.messages.size(), 1);
    EXPECT_TRUE(rig.dialogs.messages[0].contains("1.70"));
    EXPECT_TRUE(rig.dialogs.messages[0].contains(downloadUrl(server.host())));
    // The same rig checking again adds no message for the same version.
    EXPECT_EQ(rig.check(server.host()), 0);
    EXPECT_EQ(rig.dialogs.messages.size(), 1) << "told once per version";
    EXPECT_TRUE(nothingWritten());
    EXPECT_TRUE(server.peer.requestsTo("/update/download.php").empty());
}

TEST_F(UpdateCheck, UpdaterThatDoesNotStartIsReportedAndTheStartGoesOn)
{
    const auto program = test::programBytes("1.70");
    server.answer(test::versionAnswerText("1.70", program, key.sign(program)), program);
    // The launch is attempted once; failing it clears the flag and reports still outdated.
    rig.launchSucceeds = false;
    EXPECT_EQ(rig.check(server.host()), 0);
    EXPECT_EQ(rig.launches.size(), 1u);
    EXPECT_FALSE(flag());
    EXPECT_EQ(rig.dialogs.messages, juce::StringArray { updateFailureMessage(UpdateStatus::stillOutdated) });
}

TEST_F(UpdateCheck, WithoutNetworkLibraryTheStartGoesOnSilently)
{
    // Without curl no request reaches the server and no dialog appears.
    rig.setup.curl = nullptr;
    EXPECT_EQ(rig.check(server.host()), 0);
    EXPECT_TRUE(rig.dialogs.messages.isEmpty());
    EXPECT_TRUE(rig.dialogs.retryBoxes.isEmpty());
    EXPECT_TRUE(server.peer.requests().empty());
}
