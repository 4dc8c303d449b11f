/*
 * Starts the built program as child processes with a temporary home folder and checks its
 * single-instance behaviour and window buttons from outside. A settings file shows that the first
 * start is up, and exit codes show that the second start ends. X tools list, inspect and click the
 * main window. Each test ends the processes it started and waits on them, so none is left running
 * or unreaped.
 */
#include "support/X11Desktop.h"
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

// The child sets its environment before exec, so settings land in the temporary home whatever
// XDG_CONFIG_HOME held.
pid_t startProgram(const juce::File& home, const std::string& display = {})
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        if (!display.empty())
            setenv("DISPLAY", display.c_str(), 1);
        setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
        unsetenv("XDG_CONFIG_HOME");
        execl(programPath, programPath, "--any-argument-is-ignored", (char*) nullptr);
        // Reached only when exec fails; _exit skips the handlers and buffers the child copied from
        // the test process.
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
    // Up to 1500 rounds of 20 ms, about 30 seconds.
    for (int i = 0; i < 1500 && !settings.existsAsFile(); ++i)
        juce::Thread::sleep(20);
    ASSERT_TRUE(settings.existsAsFile()) << "the first instance created its folder and settings";

    const pid_t second = startProgram(home.folder());
    EXPECT_EQ(waitForExit(second, 10.0), 0) << "the second instance ends with exit code 0";
    EXPECT_EQ(waitForExit(first, 0.2), -1) << "the first instance keeps running";

    // SIGTERM comes first for an orderly end, and SIGKILL only if the program still runs after 5
    // seconds; the waits reap the child either way.
    kill(first, SIGTERM);
    if (waitForExit(first, 5.0) < 0)
    {
        kill(first, SIGKILL);
        waitForExit(first, 5.0);
    }
}

namespace
{
// An X display of this test's own, so that windows other tests show at the same time
// cannot catch its clicks.
struct PrivateDisplay
{
    polyglade::test::X11Desktop desktop { false };
    // Declared after desktop, so it is read only once the desktop has been built.
    const std::string name = desktop.displayName();

    std::string prefix() const { return "DISPLAY=" + name + " "; }
};

// The main window's X id and its top left corner, found by its 580 x 590 size.
bool findMainWindow(const PrivateDisplay& display, std::string& id, int& x, int& y)
{
    // Each tree line begins with the window id, so the first line holding the size gives both the
    // id and the position.
    std::istringstream lines(polyglade::test::commandOutput(display.prefix() + "xwininfo -root -tree"));
    std::string line;
    while (std::getline(lines, line))
    {
        const auto at = line.find("580x590+");
        if (at == std::string::npos)
            continue;
        std::istringstream words(line);
        words >> id;
        // A line with the size whose numbers cannot be read ends the search with false rather than
        // moving on.
        return std::sscanf(line.c_str() + at, "580x590+%d+%d", &x, &y) == 2;
    }
    return false;
}

void clickAt(const PrivateDisplay& display, int x, int y)
{
    // Goes through the shell with DISPLAY set, so the click lands on the private display only.
    std::system((display.prefix() + "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1").c_str());
}
}

TEST(Program, MinimiseHidesTheMainWindowAndCloseEndsTheProgram)
{
    if (!polyglade::test::displayAvailable())
        GTEST_SKIP() << "needs an X display (the test command starts Xvfb)";

    PrivateDisplay display;
    ASSERT_FALSE(display.name.empty()) << "a private Xvfb display could be started";

    // Two rounds, each with a fresh home and program: minimise first, then close.
    for (const bool close : { false, true })
    {
        polyglade::test::TemporaryFolder home;
        const pid_t program = startProgram(home.folder(), display.name);
        std::string id;
        int x = 0, y = 0;
        // The first start on a fresh machine builds font caches: allow it time.
        for (int i = 0; i < 1500 && !findMainWindow(display, id, x, y); ++i)
            juce::Thread::sleep(20);
        ASSERT_TRUE(findMainWindow(display, id, x, y)) << "the main window exists at start";
        // Waits up to about 6 seconds for the window to be mapped.
        for (int i = 0; i < 300 && polyglade::test::commandOutput(display.prefix() + "xwininfo -id " + id).find("IsViewable") == std::string::npos; ++i)
            juce::Thread::sleep(20);
        juce::Thread::sleep(300); // let it settle at its centred place before reading where it is
        ASSERT_TRUE(findMainWindow(display, id, x, y));

        // Close sits 16 pixels from the right edge, minimise directly left of it; both 26 x 25.
        clickAt(display, x + 580 - 16 - 13 - (close ? 0 : 26), y + 12 + 12);
        if (close)
        {
            EXPECT_EQ(waitForExit(program, 10.0), 0) << "close ends the program through its shutdown";
        }
        else
        {
            juce::Thread::sleep(500);
            EXPECT_EQ(waitForExit(program, 0.1), -1) << "minimise does not end the program";
            // IsUnMapped means the window was withdrawn, not just covered.
            EXPECT_NE(polyglade::test::commandOutput(display.prefix() + "xwininfo -id " + id).find("IsUnMapped"), std::string::npos);
            kill(program, SIGKILL);
            waitForExit(program, 5.0);
        }
    }
}

// A user without any tray reaches the settings by starting the program again: the second
// start ends, and the running instance shows its main window.
TEST(Program, ASecondStartBringsTheHiddenMainWindowBack)
{
    if (!polyglade::test::displayAvailable())
        GTEST_SKIP() << "needs an X display (the test command starts Xvfb)";

    PrivateDisplay display;
    ASSERT_FALSE(display.name.empty()) << "a private Xvfb display could be started";
    polyglade::test::TemporaryFolder home;
    const pid_t first = startProgram(home.folder(), display.name);
    std::string id;
    int x = 0, y = 0;
    // Captures id by reference, so it always asks about the latest window found.
    auto viewable = [&] { return polyglade::test::commandOutput(display.prefix() + "xwininfo -id " + id).find("IsViewable") != std::string::npos; };
    for (int i = 0; i < 1500 && !findMainWindow(display, id, x, y); ++i)
        juce::Thread::sleep(20);
    ASSERT_TRUE(findMainWindow(display, id, x, y));
    for (int i = 0; i < 300 && !viewable(); ++i)
        juce::Thread::sleep(20);
    juce::Thread::sleep(300);
    ASSERT_TRUE(findMainWindow(display, id, x, y));

    // Minimise hides it.
    clickAt(display, x + 580 - 16 - 13 - 26, y + 12 + 12);
    // Allows about 2 seconds for minimise to unmap the window.
    for (int i = 0; i < 100 && viewable(); ++i)
        juce::Thread::sleep(20);
    ASSERT_FALSE(viewable());

    const pid_t second = startProgram(home.folder(), display.name);
    EXPECT_EQ(waitForExit(second, 10.0), 0) << "the second start ends";
    for (int i = 0; i < 250 && !viewable(); ++i)
        juce::Thread::sleep(20);
    EXPECT_TRUE(viewable()) << "the running instance shows its main window";
    EXPECT_EQ(waitForExit(first, 0.1), -1);

    kill(first, SIGTERM);
    if (waitForExit(first, 5.0) < 0)
    {
        kill(first, SIGKILL);
        waitForExit(first, 5.0);
    }
}
