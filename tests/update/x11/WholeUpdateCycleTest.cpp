#include <gtest/gtest.h>
#include <chrono>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include "LinuxReleaseTools.h"
#include "settings/SettingsStore.h"
#include "support/TestSupport.h"
#include "update/ReleaseKey.h"

// The whole cycle on Linux: the program, unpacked in a folder its user can write, finds a
// signed new version published with the release tool on the local service, downloads it,
// hands over to the updater and ends; the updater puts the new version in its place and
// starts it.
namespace
{
int waitForExit(pid_t pid, double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < until)
    {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// The program as built, but trusting the test's signing key instead of the release key:
// the 32 key bytes are exchanged in a copy of the executable.
bool copyProgramTrusting(const std::vector<unsigned char>& publicKey, const juce::File& target)
{
    juce::MemoryBlock program;
    if (publicKey.size() != 32 || !juce::File(POLYGLADE_PROGRAM_PATH).loadFileAsData(program))
        return false;
    auto* bytes = static_cast<unsigned char*>(program.getData());
    const auto* end = bytes + program.getSize();
    const auto* key = polyglade::releasePublicKey;
    unsigned char* found = nullptr;
    int occurrences = 0;
    for (auto* at = std::search(bytes, const_cast<unsigned char*>(end), key, key + 32); at != end;
         at = std::search(at + 1, const_cast<unsigned char*>(end), key, key + 32))
    {
        found = at;
        ++occurrences;
    }
    if (occurrences != 1)
        return false;
    std::copy(publicKey.begin(), publicKey.end(), found);
    return target.replaceWithData(program.getData(), program.getSize())
        && chmod(target.getFullPathName().toRawUTF8(), 0755) == 0;
}
}

TEST(WholeUpdateCycle, ProgramIsReplacedByTheSignedNewVersionAndRestarted)
{
    if (!polyglade::test::displayAvailable())
        GTEST_SKIP() << "needs an X display (the test command starts Xvfb)";

    polyglade::test::TemporaryFolder work;
    const polyglade::test::ReleaseToolKey key(work.folder());
    ASSERT_EQ(key.publicKey.size(), 32u);

    // The program and its updater in a folder of the user's.
    const auto app = work.file("app");
    ASSERT_TRUE(app.createDirectory());
    const auto program = app.getChildFile("Polyglade");
    ASSERT_TRUE(copyProgramTrusting(key.publicKey, program));
    ASSERT_TRUE(juce::File(POLYGLADE_UPDATER_PATH).copyFileTo(app.getChildFile("polyglade-updater")));
    chmod(app.getChildFile("polyglade-updater").getFullPathName().toRawUTF8(), 0755);

    // Version 1.70: a program that leaves a marker when it runs.
    const auto marker = work.file("marker");
    const auto newVersion = work.file("Polyglade-1.70");
    ASSERT_TRUE(newVersion.replaceWithText("#!/bin/sh\necho 1.70 started >> '" + marker.getFullPathName() + "'\n",
                                           false, false, "\n"));
    const auto releases = work.file("releases");
    ASSERT_TRUE(polyglade::test::publishRelease(key, "1.70", newVersion, releases));
    polyglade::test::ReleaseService service({ "--releases", releases.getFullPathName() });
    ASSERT_TRUE(service.started());

    const auto home = work.file("home");
    const auto settingsFile = home.getChildFile("Documents/Polyglade/Settings.txt");
    {
        ASSERT_TRUE(settingsFile.getParentDirectory().createDirectory());
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile settings(settingsFile, options);
        settings.setValue(polyglade::SettingsKeys::updateServerHost, service.host());
        ASSERT_TRUE(settings.save());
    }

    const pid_t pid = fork();
    if (pid == 0)
    {
        // JUCE keeps the single-instance lock in /var/tmp, one for the whole machine: a
        // Polyglade that anybody else runs meanwhile would end this start at once. Where
        // the test may, the program (and the updater and new version after it) get a
        // /var/tmp of their own.
        if (unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
            mount("tmpfs", "/var/tmp", "tmpfs", 0, nullptr);
        setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
        unsetenv("XDG_CONFIG_HOME");
        const auto path = program.getFullPathName().toStdString();
        execl(path.c_str(), path.c_str(), (char*) nullptr);
        _exit(127);
    }
    EXPECT_EQ(waitForExit(pid, 60.0), 0) << "the program ends once the updater has taken over";

    for (int i = 0; i < 500 && !marker.exists(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(marker.loadFileAsString(), "1.70 started\n")
        << "the updater started the new version (unless another Polyglade ran on this machine)";
    EXPECT_EQ(program.loadFileAsString(), newVersion.loadFileAsString()) << "the executable holds the new version";
    EXPECT_FALSE(home.getChildFile("Documents/Polyglade/Polyglade_").exists()) << "the download was moved, not copied";

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile settings(settingsFile, options);
    EXPECT_TRUE(settings.getBoolValue(polyglade::SettingsKeys::justUpdatedMyself, false));
}
