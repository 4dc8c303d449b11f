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
    EXPECT_FALSE(launcher.ensureRunning({ "127.0.0.1:8765", "127.0.0.1:1" }, juce::File("/bin/true")));
    EXPECT_FALSE(launcher.startedByUs());
}
