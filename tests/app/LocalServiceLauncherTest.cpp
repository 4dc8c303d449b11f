#include <gtest/gtest.h>
#include "app/LocalServiceLauncher.h"
#include "support/TestSupport.h"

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
    EXPECT_FALSE(launcher.ensureRunning({ "127.0.0.1:8765", "127.0.0.1:1" }, juce::File("/bin/true")));
    EXPECT_FALSE(launcher.startedByUs());
}

TEST(LocalServiceLauncher, FindsTheServiceBesideTheProgramFirstThenInTheInstalledPlace)
{
    polyglade::test::TemporaryFolder root;
    const auto executable = root.file("usr/bin/Polyglade");
    const auto name = LocalServiceLauncher::serviceBesideExecutable().getFileName();
    const auto beside = executable.getSiblingFile(name);
    const auto installed = root.file("usr/lib/polyglade").getChildFile(name);

    struct Case
    {
        bool besideExists, installedExists;
        juce::File expected;
    };
    for (const auto& c : { Case { false, false, beside }, Case { false, true, installed },
                           Case { true, true, beside }, Case { true, false, beside } })
    {
        beside.deleteFile();
        installed.deleteFile();
        if (c.besideExists)
        {
            ASSERT_TRUE(beside.create());
        }
        if (c.installedExists)
        {
            ASSERT_TRUE(installed.create());
        }
        EXPECT_EQ(LocalServiceLauncher::findServiceProgram(executable), c.expected)
            << "beside " << c.besideExists << ", installed " << c.installedExists;
    }
}
