/*
 * Runs a child process tied to this one. start forks and execs it with pipes on its standard input
 * and output, and prctl has the kernel send it SIGTERM when the parent dies. writeToInput and
 * readLine exchange bytes and newline-ended lines with it, and stop closes both pipes and ends the
 * child, using SIGKILL when SIGTERM is not enough. secureRandomBytes fills a buffer from the
 * kernel's random source.
 */
#include "app/LocalServiceLauncher.h"
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace polyglade::detail
{
struct TiedProcess::Handles
{
    pid_t pid = 0;
    int input = -1;  // the child's standard input
    int output = -1; // the child's standard output
    // Bytes read from the child that have not yet been returned as a line.
    std::string pending;
};

TiedProcess::TiedProcess() : handles(std::make_unique<Handles>())
{
}

TiedProcess::~TiedProcess()
{
    stop();
}

bool TiedProcess::start(const juce::StringArray& arguments)
{
    // A child from an earlier start is stopped first, so one object runs at most one child.
    stop();
    std::vector<std::string> args;
    for (const auto& a : arguments)
        args.push_back(a.toStdString());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    // argv[0] must be the executable's path, since execv does no PATH search.
    argv.push_back(nullptr);

    // Close-on-exec: only the child's own ends reach it, as its standard input and output.
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0)
        return false;
    if (pipe2(fromChild, O_CLOEXEC) != 0)
    {
        close(toChild[0]);
        close(toChild[1]);
        return false;
    }

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0)
    {
        // The kernel ends the service when the program goes, also when it is killed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that died before prctl took effect would send no signal, so the child leaves at
        // once.
        if (getppid() != parent)
            _exit(0);
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        execv(argv[0], argv.data());
        // Reached only when execv fails; 127 is the exit status the parent can see.
        _exit(127);
    }
    // The parent closes the child's ends so that a read sees end of file once the child has
    // exited.
    close(toChild[0]);
    close(fromChild[1]);
    if (pid < 0)
    {
        close(toChild[1]);
        close(fromChild[0]);
        return false;
    }
    handles->pid = pid;
    handles->input = toChild[1];
    handles->output = fromChild[0];
    return true;
}

bool TiedProcess::writeToInput(const std::string& bytes)
{
    // A child that already ended must not end this process with SIGPIPE: the signal is
    // held for this thread during the write, and one it raised is taken back.
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    size_t written = 0;
    bool broken = false;
    while (handles->input >= 0 && written < bytes.size())
    {
        const ssize_t n = write(handles->input, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            broken = errno == EPIPE;
            break;
        }
        written += (size_t) n;
    }
    if (broken)
    {
        const timespec noWait {};
        // Takes back the SIGPIPE left pending by the failed write, so restoring the mask does not
        // deliver it.
        sigtimedwait(&pipeSignal, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return written == bytes.size();
}

bool TiedProcess::readLine(std::string& line, int timeoutMs)
{
    // One deadline for the whole call: time spent in earlier polls is taken from the wait that
    // follows.
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (handles->output >= 0)
    {
        if (const auto end = handles->pending.find('\n'); end != std::string::npos)
        {
            line = handles->pending.substr(0, end);
            handles->pending.erase(0, end + 1);
            return true;
        }
        const auto now = juce::Time::getMillisecondCounter();
        // More than 4096 buffered bytes without a newline also end the wait, and the bytes stay
        // pending.
        if (now >= until || handles->pending.size() > 4096)
            return false;
        pollfd ready { handles->output, POLLIN, 0 };
        const int r = poll(&ready, 1, (int) (until - now));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        char buffer[512];
        const ssize_t n = read(handles->output, buffer, sizeof buffer);
        if (n <= 0)
            return false; // the child ended
        handles->pending.append(buffer, (size_t) n);
    }
    return false;
}

bool TiedProcess::isRunning()
{
    // WNOHANG makes waitpid return 0 while the child runs; once it has been reaped here, later
    // calls report false.
    return handles->pid > 0 && waitpid(handles->pid, nullptr, WNOHANG) == 0;
}

void TiedProcess::stop()
{
    if (handles->input >= 0)
        close(handles->input);
    if (handles->output >= 0)
        close(handles->output);
    handles->input = handles->output = -1;
    handles->pending.clear();
    const pid_t pid = handles->pid;
    handles->pid = 0;
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    // Gives SIGTERM up to 100 × 20 ms = 2 s, then sends SIGKILL and waits blocking so the child is
    // always reaped.
    for (int i = 0; i < 100; ++i)
    {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        usleep(20000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

int TiedProcess::processId() const
{
    return (int) handles->pid;
}

bool secureRandomBytes(void* buffer, size_t length)
{
    auto* out = static_cast<unsigned char*>(buffer);
    while (length > 0)
    {
        // getrandom may return fewer bytes than asked, so the loop continues from where it stopped
        // until the buffer is full.
        const ssize_t n = getrandom(out, length, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        length -= (size_t) n;
    }
    return true;
}
}
