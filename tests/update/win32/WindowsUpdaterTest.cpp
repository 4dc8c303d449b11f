/*
 * Runs the Windows updater as a real process against a temporary folder that holds a copy of the
 * marker program as Polyglade.exe, a 16-byte longer copy as Polyglade_.exe, and a hook DLL file.
 * Each test passes four arguments (a process id to wait for, the new program, the program, and a
 * hook path or JUST_RESTART), runs the updater, and then reads marker.txt and the file sizes to
 * see which copy was started and what was moved or deleted. Process wraps CreateProcessW and
 * closes both of its handles when destroyed.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include "support/TestSupport.h"
#include "update/UpdaterLaunch.h"

// The updater as a real Windows process (under Wine in the test run). The program it
// replaces and starts is a small stand-in that appends its own file size to a marker
// file, so the old and the new copy can be told apart.
namespace
{
// Build paths use forward slashes; the Windows API is given backslashes.
juce::File fromBuildPath(const char* path)
{
    return juce::File(juce::String(path).replaceCharacter('/', '\\'));
}

// Built at namespace scope from path macros, before any test runs.
const juce::File updaterProgram = fromBuildPath(POLYGLADE_UPDATER_PATH);
const juce::File markerProgram = fromBuildPath(POLYGLADE_MARKER_PROGRAM_PATH);

// A started process; its handle is closed with the object.
struct Process
{
    PROCESS_INFORMATION info {};
    bool started = false;

    Process(const juce::File& program, const juce::String& arguments)
    {
        STARTUPINFOW startup {};
        startup.cb = sizeof startup;
        // The program path is quoted so that spaces in it survive; arguments are appended after a
        // space only when there are some.
        auto commandLine = "\"" + program.getFullPathName() + "\"" + (arguments.isEmpty() ? "" : " " + arguments);
        // CreateProcessW needs a writable command-line buffer.
        std::wstring buffer(commandLine.toWideCharPointer());
        started = CreateProcessW(program.getFullPathName().toWideCharPointer(), buffer.data(), nullptr, nullptr, FALSE,
                                 0, nullptr, nullptr, &startup, &info) != FALSE;
    }
    ~Process()
    {
        if (started)
        {
            CloseHandle(info.hThread);
            CloseHandle(info.hProcess);
        }
    }
    // With 0 ms this only tells whether the process has already ended, without waiting.
    bool waitForEnd(DWORD milliseconds) { return started && WaitForSingleObject(info.hProcess, milliseconds) == WAIT_OBJECT_0; }
    DWORD exitCode()
    {
        // 999 remains if GetExitCodeProcess fails; a process still running reports STILL_ACTIVE
        // instead of an exit code.
        DWORD code = 999;
        GetExitCodeProcess(info.hProcess, &code);
        return code;
    }
    // The id stays readable after the process ends, which endedProcess relies on.
    int id() const { return (int) info.dwProcessId; }
};

class WindowsUpdater : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(updaterProgram.existsAsFile()) << updaterProgram.getFullPathName();
        ASSERT_TRUE(markerProgram.existsAsFile()) << markerProgram.getFullPathName();
        ASSERT_TRUE(folder.createDirectory());
        ASSERT_TRUE(markerProgram.copyFileTo(program));
        juce::MemoryBlock bytes;
        ASSERT_TRUE(markerProgram.loadFileAsData(bytes));
        oldSize = (int) bytes.getSize();
        // Appending 16 bytes makes the sizes differ: an old size N gives a new size N + 16, and
        // the marker line tells which copy ran.
        bytes.append("appended to tell", 16);
        newSize = (int) bytes.getSize();
        ASSERT_TRUE(newProgram.replaceWithData(bytes.getData(), bytes.getSize()));
        ASSERT_TRUE(hookLibrary.replaceWithText("hook"));
    }

    juce::String arguments(int processId, const juce::String& fourth) const
    {
        // Arguments in the order process id, new program, program, then the fourth (hook path or
        // JUST_RESTART).
        return polyglade::joinQuoted(polyglade::updaterArguments(processId, newProgram, program, fourth));
    }

    // The process id of a process that has ended.
    static int endedProcess()
    {
        // "--sleep 0" makes the marker program end at once, so its id then names a process that
        // has ended.
        Process quick(markerProgram, "--sleep 0");
        quick.waitForEnd(10000);
        return quick.id();
    }

    // Waits for the started program's marker line.
    juce::String markerText(int waitMs = 15000) const
    {
        for (int waited = 0; waited < waitMs && !marker.existsAsFile(); waited += 50)
            Sleep(50);
        // The extra 200 ms lets the writer finish after the file first appears.
        Sleep(200);
        return marker.loadFileAsString();
    }

    int runUpdater(const juce::String& commandLine)
    {
        Process updater(updaterProgram, commandLine);
        // EXPECT rather than ASSERT, since the function returns a value.
        EXPECT_TRUE(updater.waitForEnd(20000));
        return (int) updater.exitCode();
    }

    polyglade::test::TemporaryFolder temporary;
    // A space in the path: the arguments must survive their quoting.
    juce::File folder = temporary.file("Poly glade");
    juce::File program = folder.getChildFile("Polyglade.exe");
    juce::File newProgram = folder.getChildFile("Polyglade_.exe");
    juce::File hookLibrary = folder.getChildFile("P_HOOK_MSG.dll");
    juce::File marker = folder.getChildFile("marker.txt");
    int oldSize = 0, newSize = 0;
};
}

TEST_F(WindowsUpdater, ReplacesTheProgramAfterASlowProcessEndedThenStartsIt)
{
    // Still running for about a second after the updater's check below.
    Process slow(markerProgram, "--sleep 2000");
    ASSERT_TRUE(slow.started);
    Process updater(updaterProgram, arguments(slow.id(), hookLibrary.getFullPathName()));
    ASSERT_TRUE(updater.started);
    // Halfway through the slow program's 2 s, the program must still be the old copy and the
    // updater still waiting.
    Sleep(1000);
    EXPECT_EQ(program.getSize(), oldSize) << "replaced while the program still ran";
    EXPECT_FALSE(updater.waitForEnd(0)) << "the updater waits for the program";

    ASSERT_TRUE(updater.waitForEnd(20000));
    EXPECT_EQ(updater.exitCode(), 0u);
    EXPECT_EQ(markerText(), juce::String(newSize) + "\n") << "the new program was started";
    EXPECT_EQ(program.getSize(), newSize);
    // A successful replacement moves the new program into place and deletes the hook library.
    EXPECT_FALSE(newProgram.exists());
    EXPECT_FALSE(hookLibrary.exists());
}

TEST_F(WindowsUpdater, AProcessIdThatNoLongerExistsIsNotWaitedFor)
{
    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_EQ(runUpdater(arguments(endedProcess(), hookLibrary.getFullPathName())), 0);
    // Well under the 2 s a waited-for process would add, so the ended id was not waited on.
    EXPECT_LT(juce::Time::getMillisecondCounter() - start, 4000u);
    EXPECT_EQ(markerText(), juce::String(newSize) + "\n");
}

TEST_F(WindowsUpdater, JustRestartLeavesEveryFileAlone)
{
    // JUST_RESTART as the fourth argument restarts the old program and neither moves nor deletes
    // any file.
    EXPECT_EQ(runUpdater(arguments(endedProcess(), "JUST_RESTART")), 0);
    EXPECT_EQ(markerText(), juce::String(oldSize) + "\n");
    EXPECT_TRUE(newProgram.existsAsFile());
    EXPECT_TRUE(hookLibrary.existsAsFile());
    EXPECT_EQ(program.getSize(), oldSize);
}

TEST_F(WindowsUpdater, SameFileAsNewProgramAndProgramIsKeptAndRestarted)
{
    auto commandLine = polyglade::joinQuoted(
        polyglade::updaterArguments(endedProcess(), program, program, hookLibrary.getFullPathName()));
    EXPECT_EQ(runUpdater(commandLine), 0);
    EXPECT_EQ(markerText(), juce::String(oldSize) + "\n");
    EXPECT_TRUE(program.existsAsFile());

    // Another spelling of the same file.
    marker.deleteFile();
    // Uppercase letters and a "\.\" name the same file, since Windows paths ignore case; the
    // updater must still treat it as the program.
    const auto otherSpelling = folder.getFullPathName().toUpperCase() + "\\.\\POLYGLADE.EXE";
    // Built by hand so the odd spelling reaches the updater unchanged.
    commandLine = "\"" + juce::String(endedProcess()) + "\" \"" + otherSpelling + "\" \"" + program.getFullPathName()
                + "\" \"" + hookLibrary.getFullPathName() + "\"";
    EXPECT_EQ(runUpdater(commandLine), 0);
    EXPECT_EQ(markerText(), juce::String(oldSize) + "\n");
    EXPECT_TRUE(program.existsAsFile());
}

TEST_F(WindowsUpdater, FewerThanFourArgumentsTouchNothing)
{
    const juce::StringArray all = polyglade::updaterArguments(endedProcess(), newProgram, program,
                                                              hookLibrary.getFullPathName());
    // Runs with 0 to 3 arguments; each must exit 0 and change nothing.
    for (int count = 0; count < 4; ++count)
    {
        juce::StringArray some;
        for (int i = 0; i < count; ++i)
            some.add(all[i]);
        EXPECT_EQ(runUpdater(polyglade::joinQuoted(some)), 0) << count;
        EXPECT_TRUE(newProgram.existsAsFile());
        EXPECT_TRUE(hookLibrary.existsAsFile());
        EXPECT_EQ(program.getSize(), oldSize);
    }
    // Starting a program would happen asynchronously, so the test waits 500 ms before checking
    // that no marker appeared.
    Sleep(500);
    EXPECT_FALSE(marker.exists()) << "no program was started";
}

TEST_F(WindowsUpdater, ProgramSideStartsTheUpdaterHiddenWithItsFourArguments)
{
    // The program's own launch: ShellExecuteExW with the quoted command line.
    const auto copy = folder.getChildFile("update.exe");
    // The program-side launch is tried with a copy named update.exe; a missing file must make it
    // return false.
    ASSERT_TRUE(updaterProgram.copyFileTo(copy));
    ASSERT_TRUE(polyglade::detail::startUpdaterProcess(
        copy, polyglade::updaterArguments(endedProcess(), newProgram, program, hookLibrary.getFullPathName())));
    EXPECT_EQ(markerText(), juce::String(newSize) + "\n");
    EXPECT_EQ(program.getSize(), newSize);
    EXPECT_FALSE(polyglade::detail::startUpdaterProcess(folder.getChildFile("missing.exe"), {}));
}
