/*
 * Runs the Windows update check against the service started outside the test, taking host, key and
 * published program path from environment variables. The first test drives UpdateCheckRig
 * directly: with the service's key, the release lands in Polyglade_.exe byte-equal to the
 * published file and one launch is recorded; with another key, the check returns 0 and writes
 * nothing. The second test starts a patched copy of the whole program as a process and checks
 * afterwards that it was replaced, that the new version ran (seen through marker.txt), and that
 * justUpdatedMyself was set.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include "UpdateTestSupport.h"
#include "presentation/ResourceImage.h"
#include "settings/SettingsStore.h"
#include <algorithm>
#include <cstring>

// The Windows program's check against the real local service (a Linux program; Wine
// shares its loopback), which publishes a release signed with a throwaway key. The test
// run starts the service (tools/with-release-service.sh) and names it in the environment.
namespace
{
// An unset variable gives length 0; a value too long for 4096 wide characters makes the call
// return the needed size instead, which is at least 4096. Both cases give an empty string.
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
    // Only the host decides the skip; key and program path are then expected to be set as well.
    if (host.isEmpty())
        GTEST_SKIP() << "run through tools/with-release-service.sh";

    juce::MemoryBlock key;
    key.loadFromHexString(keyHex);
    // 32 bytes is libsodium's sign public key size, so missing or malformed hex fails here.
    ASSERT_EQ(key.getSize(), 32u);
    juce::MemoryBlock published;
    // Under Wine the Z: drive maps to the Unix root, so the service's POSIX path becomes a Windows
    // path.
    ASSERT_TRUE(juce::File("Z:" + programPath.replaceCharacter('/', '\\')).loadFileAsData(published));

    polyglade::test::UpdateCheckRig rig { static_cast<const unsigned char*>(key.getData()) };
    ASSERT_NE(rig.curl, nullptr);
    // The expected -1 goes with a finished download and a recorded launch; the 0 below goes with a
    // refused release.
    EXPECT_EQ(rig.check(host), -1);
    EXPECT_EQ(rig.dialogs.captions, juce::StringArray { "Aktualisiere 1.62 --> 1.70" });
    juce::MemoryBlock written;
    ASSERT_TRUE(rig.downloadedProgram().loadFileAsData(written));
    EXPECT_EQ(rig.downloadedProgram().getFileName(), "Polyglade_.exe");
    EXPECT_EQ(written, published);
    EXPECT_EQ(rig.launches.size(), 1u);

    // Another key: the same release is refused and nothing is written.
    const polyglade::test::ThrowawayKey stranger;
    // This key did not sign the release, so its signature check must fail.
    polyglade::test::UpdateCheckRig refused { stranger.publicKey };
    EXPECT_EQ(refused.check(host), 0);
    EXPECT_FALSE(refused.downloadedProgram().exists());
    EXPECT_EQ(refused.dialogs.messages.size(), 1);
}

namespace
{
// The program as built, trusting `publicKey` instead of the release key (the 32 key bytes
// are exchanged in the copy).
bool copyProgramTrusting(const juce::MemoryBlock& publicKey, const juce::File& target)
{
    juce::MemoryBlock program;
    // Fails when the key is not 32 bytes long or the built program cannot be read.
    if (publicKey.getSize() != 32
        || !juce::File(juce::String(POLYGLADE_PROGRAM_PATH).replaceCharacter('/', '\\')).loadFileAsData(program))
        return false;
    auto* begin = static_cast<unsigned char*>(program.getData());
    auto* end = begin + program.getSize();
    const auto* key = polyglade::releasePublicKey;
    unsigned char* found = nullptr;
    int occurrences = 0;
    // Searching again from at + 1 also finds overlapping matches; found keeps the last hit.
    for (auto* at = std::search(begin, end, key, key + 32); at != end; at = std::search(at + 1, end, key, key + 32))
    {
        found = at;
        ++occurrences;
    }
    // Exactly one embedded copy of the release key must exist: with none there is nothing to
    // patch, and with several the right one is unknown.
    if (occurrences != 1)
        return false;
    // The key is overwritten in place, so the file keeps its size.
    std::memcpy(found, publicKey.getData(), 32);
    return target.replaceWithData(program.getData(), program.getSize());
}

// Keeps the program folder's settings as they were before the test.
struct SettingsBackup
{
    juce::File file, copy;
    bool existed;
    // The copy sits beside the real file; the destructor moves it back, or deletes a settings file
    // that did not exist before the test.
    explicit SettingsBackup(const juce::File& f) : file(f), copy(f.getSiblingFile("Settings.txt.before-update-test")),
                                                   existed(f.existsAsFile())
    {
        if (existed)
            file.copyFileTo(copy);
    }
    ~SettingsBackup()
    {
        if (existed)
            copy.moveFileTo(file);
        else
            file.deleteFile();
    }
};
}

TEST(UpdateWithLinuxService, WholeCycleReplacesTheProgramAndStartsTheNewVersion)
{
    const auto host = environment(L"POLYGLADE_TEST_UPDATE_HOST");
    if (host.isEmpty())
        GTEST_SKIP() << "run through tools/with-release-service.sh";
    juce::MemoryBlock key, published;
    key.loadFromHexString(environment(L"POLYGLADE_TEST_UPDATE_KEY"));
    ASSERT_TRUE(juce::File("Z:" + environment(L"POLYGLADE_TEST_UPDATE_PROGRAM").replaceCharacter('/', '\\'))
                    .loadFileAsData(published));

    polyglade::test::TemporaryFolder work;
    const auto app = work.file("Poly glade app");
    ASSERT_TRUE(app.createDirectory());
    const auto program = app.getChildFile("Polyglade.exe");
    ASSERT_TRUE(copyProgramTrusting(key, program));

    const auto folder = polyglade::programFolder();
    const auto settingsFile = folder.getChildFile("Settings.txt");
    SettingsBackup backup(settingsFile);
    // Removes leftovers of an earlier run, so the checks at the end see only files this run wrote.
    folder.getChildFile("update.exe").deleteFile();
    folder.getChildFile("Polyglade_.exe").deleteFile();
    {
        juce::PropertiesFile::Options options;
        // Written as XML, the same format used when the file is read back at the end.
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile settings(settingsFile, options);
        settings.setValue(polyglade::SettingsKeys::updateServerHost, host);
        // Starting from false, a true at the end shows that the update cycle set it.
        settings.setValue(polyglade::SettingsKeys::justUpdatedMyself, false);
        ASSERT_TRUE(settings.save());
    }

    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started {};
    // The path is quoted because "Poly glade app" contains a space; CreateProcessW may write into
    // its command-line buffer, hence a mutable wstring.
    std::wstring commandLine = L"\"" + std::wstring(program.getFullPathName().toWideCharPointer()) + L"\"";
    ASSERT_TRUE(CreateProcessW(program.getFullPathName().toWideCharPointer(), commandLine.data(), nullptr, nullptr,
                               FALSE, 0, nullptr, nullptr, &startup, &started));
    // Waits up to 90 s; on timeout the process is killed before the assertion, so it is not left
    // running.
    const bool ended = WaitForSingleObject(started.hProcess, 90000) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(started.hProcess, 1);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    ASSERT_TRUE(ended) << "the program ends once the updater has taken over";

    const auto marker = app.getChildFile("marker.txt");
    // The updater starts the new version after the program has ended, so the marker appears later:
    // it polls for up to 20 s in 100 ms steps, then waits 300 ms more for the write to finish.
    for (int waited = 0; waited < 20000 && !marker.existsAsFile(); waited += 100)
        Sleep(100);
    Sleep(300);
    // The published release writes its own file size to marker.txt, so the line matches
    // published's size only if the new copy ran.
    EXPECT_EQ(marker.loadFileAsString(), juce::String((int) published.getSize()) + "\n")
        << "the updater started the new version";
    juce::MemoryBlock nowInPlace;
    ASSERT_TRUE(program.loadFileAsData(nowInPlace));
    EXPECT_EQ(nowInPlace, published);
    EXPECT_FALSE(folder.getChildFile("Polyglade_.exe").exists()) << "moved, not copied";
    juce::MemoryBlock updater;
    ASSERT_TRUE(folder.getChildFile("update.exe").loadFileAsData(updater)) << "the updater was written out";
    // "MZ" opens every DOS and Windows executable.
    EXPECT_TRUE(updater.getSize() > 2 && updater[0] == 'M' && updater[1] == 'Z');

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile settings(settingsFile, options);
    EXPECT_TRUE(settings.getBoolValue(polyglade::SettingsKeys::justUpdatedMyself, false));
}
