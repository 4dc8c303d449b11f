#include "app/LocalServiceLauncher.h"
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace polyglade::detail
{
int startTiedProcess(const juce::StringArray& arguments)
{
    std::vector<std::string> args;
    for (const auto& a : arguments)
        args.push_back(a.toStdString());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0)
    {
        // The kernel ends the service when the program goes, also when it is killed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(0);
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0)
        {
            dup2(devnull, 0);
            dup2(devnull, 1);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid > 0 ? (int) pid : 0;
}

bool processIsRunning(int pid)
{
    return waitpid(pid, nullptr, WNOHANG) == 0;
}

void stopProcess(int pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i)
    {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        usleep(20000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}
}
