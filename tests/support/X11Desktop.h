#pragma once
// Linux only: an X server (Xvfb) of a test's own, optionally with a window manager, and the
// processes a test starts on it.
#include <juce_core/juce_core.h>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace polyglade::test
{
// Starts a program (looked up in PATH) with extra environment entries ("NAME=value");
// its output goes to /dev/null unless `outputFile` names a file. -1 when it did not start.
inline pid_t startProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
                          const std::string& outputFile = "/dev/null")
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry(*e);
        const auto name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const auto& extra : environment)
            replaced = replaced || extra.compare(0, name.size(), name) == 0;
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), environment.begin(), environment.end());

    std::vector<char*> argv, envp;
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The exit status once the process has ended within `seconds`, else -1.
inline int waitForProcess(pid_t pid, double seconds)
{
    const auto until = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    do
    {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0)
            return -2;
        juce::Thread::sleep(10);
    } while (juce::Time::getMillisecondCounterHiRes() < until);
    return -1;
}

inline void stopProcess(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    if (waitForProcess(pid, 5.0) == -1)
    {
        kill(pid, SIGKILL);
        waitForProcess(pid, 5.0);
    }
}

inline std::string commandOutput(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// Xvfb on a free display number from 140 to 160 (the shared test display uses 91 to 120),
// with openbox when asked, ended with the object.
class X11Desktop
{
public:
    explicit X11Desktop(bool withWindowManager)
    {
        for (int n = 140; n <= 160 && name.empty(); ++n)
        {
            if (juce::File("/tmp/.X" + juce::String(n) + "-lock").exists()
                || juce::File("/tmp/.X11-unix/X" + juce::String(n)).exists())
                continue;
            const auto candidate = ":" + std::to_string(n);
            server = startProcess({ "Xvfb", candidate, "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset" });
            if (server <= 0)
                return;
            for (int i = 0; i < 100 && name.empty(); ++i)
            {
                // Two tests may start a server on the same number at once; the one that
                // answers is the one whose process id the lock file holds.
                if (std::system(("xdpyinfo -display " + candidate + " >/dev/null 2>&1").c_str()) == 0)
                {
                    const auto owner = juce::File("/tmp/.X" + juce::String(n) + "-lock").loadFileAsString().trim();
                    if (owner.getIntValue() == (int) server)
                        name = candidate;
                    break;
                }
                else if (waitForProcess(server, 0.05) != -1)
                    break; // that number was taken meanwhile
            }
            if (name.empty())
            {
                stopProcess(server);
                server = 0;
            }
        }
        if (!name.empty() && withWindowManager)
            startWindowManager();
    }

    ~X11Desktop()
    {
        for (auto it = started.rbegin(); it != started.rend(); ++it)
            stopProcess(*it);
        stopProcess(windowManager);
        stopProcess(server);
        if (config.exists())
            config.deleteFile();
    }

    bool ready() const { return !name.empty() && (!wantedManager || managerRunning); }
    const std::string& displayName() const { return name; }
    std::string environment() const { return "DISPLAY=" + name; }

    // A program on this display; stopped with the desktop unless stopped before.
    pid_t start(const std::vector<std::string>& arguments, std::vector<std::string> env = {},
                const std::string& outputFile = "/dev/null")
    {
        env.push_back(environment());
        const pid_t pid = startProcess(arguments, env, outputFile);
        if (pid > 0)
            started.push_back(pid);
        return pid;
    }

    void stop(pid_t pid)
    {
        stopProcess(pid);
        started.erase(std::remove(started.begin(), started.end(), pid), started.end());
    }

    // A shell command's output, run on this display.
    std::string run(const std::string& command) const { return commandOutput(environment() + " " + command); }

private:
    void startWindowManager()
    {
        wantedManager = true;
        // No key bindings of its own: what the capture hands on must reach the windows.
        config = juce::File::createTempFile(".xml");
        config.replaceWithText("<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                               "<focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>\n"
                               "<keyboard></keyboard>\n</openbox_config>\n");
        windowManager = startProcess({ "openbox", "--config-file", config.getFullPathName().toStdString() },
                                     { environment() });
        for (int i = 0; i < 200 && !managerRunning; ++i)
        {
            managerRunning = run("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") != std::string::npos;
            if (!managerRunning)
                juce::Thread::sleep(25);
        }
    }

    std::string name;
    pid_t server = 0;
    pid_t windowManager = 0;
    bool wantedManager = false;
    bool managerRunning = false;
    juce::File config;
    std::vector<pid_t> started;
};
}
