#include <gtest/gtest.h>
#include <csignal>
#include <cstdio>
#include <sstream>
#include <string>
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

namespace
{
std::string commandOutput(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr)
            out += buffer;
        pclose(pipe);
    }
    return out;
}

// The main window's X id and its top left corner, found by its 580 x 590 size.
bool findMainWindow(std::string& id, int& x, int& y)
{
    std::istringstream lines(commandOutput("xwininfo -root -tree"));
    std::string line;
    while (std::getline(lines, line))
    {
        const auto at = line.find("580x590+");
        if (at == std::string::npos)
            continue;
        std::istringstream words(line);
        words >> id;
        return std::sscanf(line.c_str() + at, "580x590+%d+%d", &x, &y) == 2;
    }
    return false;
}

void clickAt(int x, int y)
{
    std::system(("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1").c_str());
}
}

TEST(Program, MinimiseHidesTheMainWindowAndCloseEndsTheProgram)
{
    if (!polyglade::test::displayAvailable())
        GTEST_SKIP() << "needs an X display (the test command starts Xvfb)";

    for (const bool close : { false, true })
    {
        polyglade::test::TemporaryFolder home;
        const pid_t program = startProgram(home.folder());
        std::string id;
        int x = 0, y = 0;
        for (int i = 0; i < 300 && !findMainWindow(id, x, y); ++i)
            juce::Thread::sleep(20);
        ASSERT_TRUE(findMainWindow(id, x, y)) << "the main window exists at start";
        for (int i = 0; i < 300 && commandOutput("xwininfo -id " + id).find("IsViewable") == std::string::npos; ++i)
            juce::Thread::sleep(20);
        juce::Thread::sleep(300); // let it settle at its centred place before reading where it is
        ASSERT_TRUE(findMainWindow(id, x, y));

        // Close sits 16 pixels from the right edge, minimise directly left of it; both 26 x 25.
        clickAt(x + 580 - 16 - 13 - (close ? 0 : 26), y + 12 + 12);
        if (close)
        {
            EXPECT_EQ(waitForExit(program, 10.0), 0) << "close ends the program through its shutdown";
        }
        else
        {
            juce::Thread::sleep(500);
            EXPECT_EQ(waitForExit(program, 0.1), -1) << "minimise does not end the program";
            EXPECT_NE(commandOutput("xwininfo -id " + id).find("IsUnMapped"), std::string::npos);
            kill(program, SIGKILL);
            waitForExit(program, 5.0);
        }
    }
}
