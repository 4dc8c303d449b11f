/*
 * Runs the update check against a locally started release service, with releases published into a
 * temporary folder by the release tool. The first test gives the service no release folder and
 * expects the check to return 0 with no dialog of any kind. The second publishes a signed 1.70
 * build and expects a download of exactly its bytes and one launch. It then reuses the same
 * running service while undermining it in turn: a rig trusting a different key, the signature file
 * deleted, and finally the VERSION file deleted. Each block builds its own rig, so only the
 * release folder's files carry state from one block to the next.
 */
#include <gtest/gtest.h>
#include "LinuxReleaseTools.h"
#include "UpdateTestSupport.h"
#include "settings/SettingsStore.h"

// The check against the real local service, with releases published by the release tool.
using namespace polyglade;

TEST(UpdateWithService, WithoutReleaseFolderTheProgramIsUpToDate)
{
    test::ReleaseService service;
    ASSERT_TRUE(service.started());
    test::ThrowawayKey key;
    test::UpdateCheckRig rig { key.publicKey };
    if (rig.curl == nullptr)
        GTEST_SKIP() << "libcurl cannot be loaded";
    rig.setup.programVersion = POLYGLADE_VERSION_STRING;
    EXPECT_EQ(rig.check(service.host()), 0);
    EXPECT_TRUE(rig.dialogs.captions.isEmpty());
    EXPECT_TRUE(rig.dialogs.messages.isEmpty());
    EXPECT_TRUE(rig.dialogs.retryBoxes.isEmpty());
}

TEST(UpdateWithService, PublishedSignedReleaseIsDownloadedAndAnUnsignedOneRejected)
{
    test::TemporaryFolder work;
    const test::ReleaseToolKey key(work.folder());
    ASSERT_EQ(key.publicKey.size(), 32u);
    const auto program = test::programBytes("published 1.70", 500000);
    ASSERT_TRUE(work.file("Polyglade-1.70").replaceWithData(program.getData(), program.getSize()));
    const auto releases = work.file("releases");
    ASSERT_TRUE(test::publishRelease(key, "1.70", work.file("Polyglade-1.70"), releases));
    EXPECT_TRUE(releases.getChildFile("Polyglade.exe.sig").existsAsFile());

    test::ReleaseService service({ "--releases", releases.getFullPathName() });
    ASSERT_TRUE(service.started());
    {
        test::UpdateCheckRig rig { key.publicKey.data() };
        if (rig.curl == nullptr)
            GTEST_SKIP() << "libcurl cannot be loaded";
        // A result of -1 goes together with a finished download and a launch; the later blocks
        // expect 0 with nothing downloaded.
        EXPECT_EQ(rig.check(service.host()), -1);
        // The caption reads from the rig's default version, 1.62, to the published 1.70.
        EXPECT_EQ(rig.dialogs.captions, juce::StringArray { "Aktualisiere 1.62 --> 1.70" });
        juce::MemoryBlock written;
        ASSERT_TRUE(rig.downloadedProgram().loadFileAsData(written));
        EXPECT_EQ(written, program);
        EXPECT_EQ(rig.launches.size(), 1u);
    }
    {
        // A key the program was not built with: rejected.
        const test::ThrowawayKey programsKey;
        // A fresh key, so the signature made with the release tool's key cannot verify for this
        // rig.
        test::UpdateCheckRig rig { programsKey.publicKey };
        EXPECT_EQ(rig.check(service.host()), 0);
        EXPECT_FALSE(rig.downloadedProgram().exists());
        EXPECT_EQ(rig.dialogs.messages, juce::StringArray { updateFailureMessage(UpdateStatus::checksumMismatch) });
    }
    {
        // The signature file gone: the answer has its old form, and the download is refused.
        ASSERT_TRUE(releases.getChildFile("Polyglade.exe.sig").deleteFile());
        test::UpdateCheckRig rig { key.publicKey.data() };
        EXPECT_EQ(rig.check(service.host()), 0);
        EXPECT_FALSE(rig.downloadedProgram().exists());
        EXPECT_TRUE(rig.launches.empty());
        // The message is the same as for the wrong key, so a missing signature fails like a bad
        // one.
        EXPECT_EQ(rig.dialogs.messages, juce::StringArray { updateFailureMessage(UpdateStatus::checksumMismatch) });
    }
    {
        // The release folder broken while the service runs: up to date, no failed update.
        ASSERT_TRUE(releases.getChildFile("VERSION").deleteFile());
        test::UpdateCheckRig rig { key.publicKey.data() };
        rig.setup.programVersion = POLYGLADE_VERSION_STRING;
        EXPECT_EQ(rig.check(service.host()), 0);
        EXPECT_TRUE(rig.dialogs.messages.isEmpty());
        EXPECT_TRUE(rig.dialogs.captions.isEmpty());
    }
}
