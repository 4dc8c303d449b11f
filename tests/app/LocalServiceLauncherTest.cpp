/*
 * Tests which addresses count as the default local service and how the launcher starts a service
 * program. It refuses for any other host, and on POSIX it hands over the online engine settings
 * file by its path after narrowing that file's permissions.
 */
#include <gtest/gtest.h>
#include "app/LocalServiceLauncher.h"

using polyglade::LocalServiceLauncher;

TEST(LocalServiceLauncher, OnlyTheDefaultLoopbackHostsCount)
{
    EXPECT_TRUE(LocalServiceLauncher::isDefaultLocalHost("127.0.0.1:8765"));
    EXPECT_TRUE(LocalServiceLauncher::isDefaultLocalHost("http://127.0.0.1:8765"));
    EXPECT_FALSE(LocalServiceLauncher::isDefaultLocalHost("127.0.0.1:9999"));
    EXPECT_FALSE(LocalServiceLauncher::isDefaultLocalHost("https://translate.example.org"));
}

TEST(LocalServiceLauncher, NeverStartsAServiceForOtherHosts)
{
    LocalServiceLauncher launcher;
    // One host in the list is not the default, so nothing is started, even with a program that
    // would run.
    EXPECT_FALSE(launcher.ensureRunning({ "127.0.0.1:8765", "127.0.0.1:1" }, juce::File("/bin/true")));
    EXPECT_FALSE(launcher.startedByUs());
}

#ifndef _WIN32
#include "support/TestSupport.h"

#include <sys/stat.h>

// A stand-in for the service that writes down its arguments: the online engine settings
// reach it by name, and only once nobody but the user can read them.
TEST(LocalServiceLauncher, HandsTheOnlineEngineSettingsOverByNameOnly)
{
    if (LocalServiceLauncher::somethingAnswers("127.0.0.1:8765", 300))
        GTEST_SKIP() << "a service already answers on the default port";
    polyglade::test::TemporaryFolder folder;
    const auto settings = folder.file(LocalServiceLauncher::onlineEngineFileName);
    ASSERT_TRUE(settings.replaceWithText("engine = deepl\nkey = secret-key-123\n"));
    ::chmod(settings.getFullPathName().toRawUTF8(), 0644);
    const auto arguments = folder.file("arguments.txt");
    const auto program = folder.file("fake-service");
    // Written with plain LF endings, so the shell line at the top is read as it stands.
    ASSERT_TRUE(program.replaceWithText("#!/bin/sh\necho \"$@\" > '" + arguments.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE(program.setExecutePermission(true));

    LocalServiceLauncher launcher;
    launcher.onlineEngineSettings = settings;
    EXPECT_FALSE(launcher.ensureRunning({ "127.0.0.1:8765" }, program, 1500)) << "the stand-in never listens";
    EXPECT_EQ(arguments.loadFileAsString().trim(), "--port 8765 --engines " + settings.getFullPathName());
    struct stat info {};
    ASSERT_EQ(::stat(settings.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}
#endif
