#include <gtest/gtest.h>
#include <windows.h>
#include "UpdateTestSupport.h"

// The Windows program's check against the real local service (a Linux program; Wine
// shares its loopback), which publishes a release signed with a throwaway key. The test
// run starts the service (tools/with-release-service.sh) and names it in the environment.
namespace
{
juce::String environment(const wchar_t* name)
{
    wchar_t value[4096];
    const DWORD length = GetEnvironmentVariableW(name, value, 4096);
    return length > 0 && length < 4096 ? juce::String(value) : juce::String();
}
}

TEST(UpdateWithLinuxService, SignedReleaseIsDownloadedAndHandedToTheUpdater)
{
    const auto host = environment(L"POLYGLADE_TEST_UPDATE_HOST");
    const auto keyHex = environment(L"POLYGLADE_TEST_UPDATE_KEY");
    const auto programPath = environment(L"POLYGLADE_TEST_UPDATE_PROGRAM");
    if (host.isEmpty())
        GTEST_SKIP() << "run through tools/with-release-service.sh";

    juce::MemoryBlock key;
    key.loadFromHexString(keyHex);
    ASSERT_EQ(key.getSize(), 32u);
    juce::MemoryBlock published;
    ASSERT_TRUE(juce::File("Z:" + programPath.replaceCharacter('/', '\\')).loadFileAsData(published));

    polyglade::test::UpdateCheckRig rig { static_cast<const unsigned char*>(key.getData()) };
    ASSERT_NE(rig.curl, nullptr);
    EXPECT_EQ(rig.check(host), -1);
    EXPECT_EQ(rig.dialogs.captions, juce::StringArray { "Aktualisiere 1.62 --> 1.70" });
    juce::MemoryBlock written;
    ASSERT_TRUE(rig.downloadedProgram().loadFileAsData(written));
    EXPECT_EQ(rig.downloadedProgram().getFileName(), "Polyglade_.exe");
    EXPECT_EQ(written, published);
    EXPECT_EQ(rig.launches.size(), 1u);

    // Another key: the same release is refused and nothing is written.
    const polyglade::test::ThrowawayKey stranger;
    polyglade::test::UpdateCheckRig refused { stranger.publicKey };
    EXPECT_EQ(refused.check(host), 0);
    EXPECT_FALSE(refused.downloadedProgram().exists());
    EXPECT_EQ(refused.dialogs.messages.size(), 1);
}
