/*
 * Runs the built program on a private X display, with HOME set to a temporary folder whose
 * settings file selects English and shows the main window at start. The test then drives the
 * program with xdotool: it opens the interface tab, picks the next language in the list, waits for
 * Estonian to reach the settings file, and clicks Apply. It expects the program to exit with 0 and
 * a new process to show the main window again. Click positions come from an identical tab set
 * built in this process for English, offset by the main window's position found through xwininfo.
 * A guard kills the first process if the test leaves while it still runs.
 */
#include "../TestHost.h"
#include <csignal>
#include "support/X11Desktop.h"
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// The real program on a display of its own: choosing another interface language and
// clicking Apply ends the program and starts it again in the new language.

using namespace polyglade;

namespace
{
// The path is fixed at build time from POLYGLADE_BINARY_DIR.
const char* programPath = POLYGLADE_BINARY_DIR "/src/Polyglade";

// Polls without blocking every 20 ms and returns the exit code, or 128 plus the signal number if
// the child was killed (SIGKILL gives 137). It returns -1 on timeout and then leaves the child
// unreaped.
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

struct PrivateDisplay
{
    polyglade::test::X11Desktop desktop { false };
    const std::string name = desktop.displayName();

    std::string run(const std::string& command) const
    {
        // DISPLAY is prefixed to each command, so the tools address the private display and not
        // the user's.
        return polyglade::test::commandOutput("DISPLAY=" + name + " " + command);
    }
};

// The main window (580 x 590): its X id and top left corner.
bool findMainWindow(const PrivateDisplay& display, std::string& id, juce::Point<int>& origin)
{
    // The window is recognised only by its 580x590 size in the tree listing, and its id is the
    // first word of that line.
    std::istringstream lines(display.run("xwininfo -root -tree"));
    std::string line;
    while (std::getline(lines, line))
    {
        const auto at = line.find("580x590+");
        if (at == std::string::npos)
            continue;
        std::istringstream words(line);
        words >> id;
        int x = 0, y = 0;
        // Example: "580x590+10+20" gives an origin of (10, 20).
        if (std::sscanf(line.c_str() + at, "580x590+%d+%d", &x, &y) != 2)
            return false;
        origin = { x, y };
        // Only the first line with that size is tried; if that window is not viewable yet, the
        // caller polls again.
        return display.run("xwininfo -id " + id).find("IsViewable") != std::string::npos;
    }
    return false;
}

bool waitForMainWindow(const PrivateDisplay& display, std::string& id, juce::Point<int>& origin, double seconds)
{
    const auto until = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < until)
    {
        if (findMainWindow(display, id, origin))
            return true;
        juce::Thread::sleep(50);
    }
    return false;
}

void clickAt(const PrivateDisplay& display, juce::Point<int> p)
{
    display.run("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
}

pid_t windowProcess(const PrivateDisplay& display, const std::string& id)
{
    const auto out = display.run("xprop -id " + id + " _NET_WM_PID");
    const auto at = out.find("= ");
    // Returns 0 when the window carries no _NET_WM_PID property.
    return at == std::string::npos ? 0 : (pid_t) std::atoi(out.c_str() + at + 2);
}
}

TEST(Restart, ApplyAfterAnInterfaceLanguageChangeStartsTheProgramAgainInTheNewLanguage)
{
    PrivateDisplay display;
    ASSERT_FALSE(display.name.empty()) << "a private Xvfb display could be started";

    test::TemporaryFolder home;
    const auto settingsFile = home.file("Documents/Polyglade/Settings.txt");
    settingsFile.getParentDirectory().createDirectory();
    settingsFile.replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                 "  <VALUE name=\"UILanguage\" val=\"English\"/>\n"
                                 "  <VALUE name=\"ShowInfoAtStart\" val=\"1\"/>\n</PROPERTIES>\n");

    const pid_t program = fork();
    if (program == 0)
    {
        // These settings are made only in the child, so the test process keeps its own
        // environment. XDG_CONFIG_HOME is removed so the program's configuration follows the
        // temporary HOME.
        setenv("DISPLAY", display.name.c_str(), 1);
        setenv("HOME", home.folder().getFullPathName().toRawUTF8(), 1);
        unsetenv("XDG_CONFIG_HOME");
        execl(programPath, programPath, (char*) nullptr);
        // Reached only if execl fails; _exit leaves the parent's atexit handlers and test state
        // untouched.
        _exit(127);
    }

    // Whatever happens below, the first program does not outlive the test.
    struct EndsWithTest
    {
        pid_t pid;
        ~EndsWithTest()
        {
            int status = 0;
            // 0: still running (a reaped child gives -1 and is left alone).
            if (waitpid(pid, &status, WNOHANG) == 0)
            {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
        }
    } guard { program };

    std::string id;
    juce::Point<int> origin;
    const bool shown = waitForMainWindow(display, id, origin, 30.0);
    // No window, plus a clean exit within half a second, is read as the program having left
    // because another copy was running.
    if (!shown && waitForExit(program, 0.5) == 0)
        GTEST_SKIP() << "another copy of the program holds the machine's single-instance lock";
    ASSERT_TRUE(shown) << "the main window shows at start";
    // The window is looked up again after a pause, so the origin used for clicks is its settled
    // position.
    juce::Thread::sleep(500);
    ASSERT_TRUE(findMainWindow(display, id, origin));

    // Where the controls are: the same tabs, built here for the same language.
    test::SystemFribidi fribidi;
    test::FakeSettingsOwner owner("English");
    auto tabs = owner.makeTabs();
    const auto tabsOrigin = origin + juce::Point<int>(44, 245);
    // The tab's centre is in the bar's coordinates and is offset by the tabs' origin when clicked.
    const auto tab = tabs->getTabbedButtonBar().getTabButton(tabs->tabIndexOfPage(2))->getBounds().getCentre();
    tabs->setCurrentTabIndex(tabs->tabIndexOfPage(2), false);
    auto* page = tabs->interfacePage();
    const auto pageOrigin = page->getPosition();

    clickAt(display, tabsOrigin + tab);
    juce::Thread::sleep(300);
    clickAt(display, tabsOrigin + pageOrigin + page->interfaceLanguageList->getBounds().getCentre());
    juce::Thread::sleep(800);
    // Down then Return moves the popup's highlight one item past English and chooses it; the file
    // check below expects that item to be Estonian.
    display.run("xdotool key Down");
    juce::Thread::sleep(200);
    display.run("xdotool key Return");

    bool stored = false;
    // Polls for up to 100 × 50 ms = 5 s, since the choice is written to the settings file before
    // Apply is clicked.
    for (int i = 0; i < 100 && !stored; ++i)
    {
        juce::Thread::sleep(50);
        stored = settingsFile.loadFileAsString().contains("name=\"UILanguage\" val=\"Estonian\"");
    }
    ASSERT_TRUE(stored) << settingsFile.loadFileAsString();

    clickAt(display, tabsOrigin + pageOrigin + page->applyButton->getBounds().getCentre());
    const int exitCode = waitForExit(program, 15.0);
    EXPECT_EQ(exitCode, 0) << "the program ends for its restart";

    std::string newId;
    const bool restarted = waitForMainWindow(display, newId, origin, 30.0);
    // second stays 0 unless the new window appeared and named its process.
    pid_t second = restarted ? windowProcess(display, newId) : 0;
    EXPECT_TRUE(restarted) << "the program started again";
    if (second > 0)
    {
        // A different process id shows the window belongs to a new process.
        EXPECT_NE(second, program);
        EXPECT_TRUE(settingsFile.loadFileAsString().contains("name=\"UILanguage\" val=\"Estonian\""));
        // SIGTERM first, then up to 5 s of kill(second, 0) probes, and SIGKILL if the process is
        // still there.
        kill(second, SIGTERM);
        for (int i = 0; i < 100 && kill(second, 0) == 0; ++i)
            juce::Thread::sleep(50);
        if (kill(second, 0) == 0)
            kill(second, SIGKILL);
    }
}
