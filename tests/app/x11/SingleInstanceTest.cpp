#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include "support/TestSupport.h"

namespace
{
const char* programPath = POLYGLADE_BINARY_DIR "/src/Polyglade";

pid_t startProgram(const juce::File& home)
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
        unsetenv("XDG_CONFIG_HOME");
        execl(programPath, programPath, "--any-argument-is-ignored", (char*) nullptr);
        _exit(127);
    }
    return pid;
}

// Waits up to `seconds` for the process to end; its exit status, or -1 while it runs.
int waitForExit(pid_t pid, double seconds)
{
    const auto until = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    int status = 0;
    while (juce::Time::getMillisecondCounterHiRes() < until)
    {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        juce::Thread::sleep(20);
    }
    return -1;
}
}

TEST(Program, FirstStartCreatesItsFolderAndASecondStartEndsAtOnce)
{
    if (!polyglade::test::displayAvailable())
        GTEST_SKIP() << "needs an X display (the test command starts Xvfb)";

    polyglade::test::TemporaryFolder home;
    const auto settings = home.file("Documents/Polyglade/Settings.txt");

    const pid_t first = startProgram(home.folder());
    for (int i = 0; i < 300 && !settings.existsAsFile(); ++i)
        juce::Thread::sleep(20);
    ASSERT_TRUE(settings.existsAsFile()) << "the first instance created its folder and settings";

    const pid_t second = startProgram(home.folder());
    EXPECT_EQ(waitForExit(second, 10.0), 0) << "the second instance ends with exit code 0";
    EXPECT_EQ(waitForExit(first, 0.2), -1) << "the first instance keeps running";

    kill(first, SIGTERM);
    if (waitForExit(first, 5.0) < 0)
    {
        kill(first, SIGKILL);
        waitForExit(first, 5.0);
    }
}
