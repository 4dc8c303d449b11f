/*
 * Runs the POSIX updater as a forked child against shell scripts that append "old" or "new" to a
 * marker file, so markerText shows which copy was started. spawn forks and execs a command, and
 * waitFor polls waitpid for up to a given time and kills the process on timeout. Each test passes
 * a process id, the new program path, the program path and a hook path or JUST_RESTART, then
 * checks the marker, the files left behind and the program's mode.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include "support/TestSupport.h"

// The POSIX updater as a real process: the "program" is a small script that writes a
// marker, the process it waits for is a real one.
namespace
{
pid_t spawn(const std::vector<std::string>& command)
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        std::vector<char*> argv;
        for (const auto& word : command)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        // execv does not search PATH, so the first word must be a full path.
        execv(argv[0], argv.data());
        // Reached only when exec fails; _exit skips the exit handlers copied from the parent.
        _exit(127);
    }
    return pid;
}

// Exit status, or -1 when the process did not end in time (it is then killed).
int waitFor(pid_t pid, double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < until)
    {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Killed and then reaped, so no zombie is left behind.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

class PosixUpdater : public testing::Test
{
protected:
    void SetUp() override
    {
        writeProgram(program, "old");
        writeProgram(newProgram, "new");
        // Not executable; the 0755 check at the end then shows that the program keeps its own mode
        // instead of taking the download's.
        chmod(newProgram.getFullPathName().toRawUTF8(), 0644); // the download's mode
        hookLibrary.replaceWithText("hook");
    }

    void writeProgram(const juce::File& file, const juce::String& tag)
    {
        // Single quotes around the marker path keep the temporary folder's path as one shell word.
        file.replaceWithText("#!/bin/sh\necho " + tag + " >> '" + marker.getFullPathName() + "'\n", false, false, "\n");
        chmod(file.getFullPathName().toRawUTF8(), 0755);
    }

    pid_t startUpdater(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command { POLYGLADE_UPDATER_PATH };
        command.insert(command.end(), arguments.begin(), arguments.end());
        return spawn(command);
    }

    std::vector<std::string> arguments(pid_t waitFor, const juce::String& fourth) const
    {
        return { std::to_string(waitFor), newProgram.getFullPathName().toStdString(),
                 program.getFullPathName().toStdString(), fourth.toStdString() };
    }

    // A process id that belonged to a process which has ended and been collected.
    static pid_t endedProcess()
    {
        // Reaped by waitFor, so the id no longer names a running process.
        const pid_t pid = spawn({ "/bin/true" });
        waitFor(pid, 5.0);
        return pid;
    }

    juce::String markerText() const { return marker.loadFileAsString(); }

    polyglade::test::TemporaryFolder folder;
    juce::File program = folder.file("Polyglade");
    juce::File newProgram = folder.file("Documents/Polyglade_");
    juce::File hookLibrary = folder.file("P_HOOK_MSG.dll");
    juce::File marker = folder.file("marker");

public:
    // Creates the Documents folder before SetUp writes the new program into it.
    PosixUpdater() { newProgram.getParentDirectory().createDirectory(); }
};
}

TEST_F(PosixUpdater, ReplacesTheProgramOnlyAfterItsProcessEndedThenStartsIt)
{
    // A program slow to end; not collected by this test until the end, so the updater
    // also meets it as a zombie.
    const pid_t running = spawn({ "/bin/sleep", "1.5" });
    const pid_t updater = startUpdater(arguments(running, hookLibrary.getFullPathName()));
    // 800 ms falls within the sleep's 1.5 s, so the program must still be the old copy.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_TRUE(program.loadFileAsString().contains("echo old")) << "replaced while the program still ran";
    EXPECT_FALSE(marker.exists());

    EXPECT_EQ(waitFor(updater, 10.0), 0);
    EXPECT_TRUE(program.loadFileAsString().contains("echo new"));
    EXPECT_FALSE(newProgram.exists());
    EXPECT_FALSE(hookLibrary.exists());
    EXPECT_EQ(markerText(), "new\n") << "the new program was started";
    struct stat info {};
    ASSERT_EQ(stat(program.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u) << "the program keeps its permissions";
    // Reaps the sleep process.
    waitFor(running, 5.0);
}

TEST_F(PosixUpdater, AProcessIdThatNoLongerExistsIsNotWaitedFor)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(waitFor(startUpdater(arguments(endedProcess(), hookLibrary.getFullPathName())), 10.0), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(markerText(), "new\n");
}

TEST_F(PosixUpdater, ANumberNoProcessIdCanBeIsNotWaitedFor)
{
    // Past 32 bits a number once wrapped around to a small id (4294967297 became init's 1,
    // which never ends); past pid_t's range it turned negative, naming process groups.
    for (const char* number : { "4294967297", "4294967299", "4294967295", "2147483648", "18446744073709551617",
                                "99999999999999999999999" })
    {
        marker.deleteFile();
        // The 0 is only a placeholder; args[0] is replaced by each number.
        auto args = arguments(0, "JUST_RESTART");
        args[0] = number;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(waitFor(startUpdater(args), 10.0), 0) << number;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << number;
        EXPECT_EQ(markerText(), "old\n") << number;
    }
}

TEST_F(PosixUpdater, JustRestartLeavesEveryFileAlone)
{
    EXPECT_EQ(waitFor(startUpdater(arguments(endedProcess(), "JUST_RESTART")), 10.0), 0);
    EXPECT_EQ(markerText(), "old\n");
    EXPECT_TRUE(newProgram.existsAsFile());
    EXPECT_TRUE(program.loadFileAsString().contains("echo old"));
}

TEST_F(PosixUpdater, SameFileAsNewProgramAndProgramIsKeptAndRestarted)
{
    auto args = arguments(endedProcess(), hookLibrary.getFullPathName());
    // The new program path becomes the same as the program path.
    args[1] = args[2];
    EXPECT_EQ(waitFor(startUpdater(args), 10.0), 0);
    EXPECT_TRUE(program.existsAsFile());
    EXPECT_EQ(markerText(), "old\n");

    // Also when the two paths are spelt differently.
    marker.deleteFile();
    // "/./" names the same file by another path.
    args[1] = folder.folder().getFullPathName().toStdString() + "/./Polyglade";
    EXPECT_EQ(waitFor(startUpdater(args), 10.0), 0);
    EXPECT_TRUE(program.existsAsFile());
    EXPECT_EQ(markerText(), "old\n");
}

TEST_F(PosixUpdater, FewerThanFourArgumentsTouchNothing)
{
    auto args = arguments(endedProcess(), hookLibrary.getFullPathName());
    for (size_t count = 0; count < 4; ++count)
    {
        // Passes the first 0 to 3 arguments; no round may change a file or start the program.
        EXPECT_EQ(waitFor(startUpdater({ args.begin(), args.begin() + (long) count }), 10.0), 0) << count;
        EXPECT_TRUE(newProgram.existsAsFile());
        EXPECT_TRUE(hookLibrary.existsAsFile());
        EXPECT_TRUE(program.loadFileAsString().contains("echo old"));
        EXPECT_FALSE(marker.exists()) << count << " arguments started the program";
    }
}
