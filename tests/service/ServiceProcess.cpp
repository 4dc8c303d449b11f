/*
 * Starts the service program named by POLYGLADE_SERVICE_PROGRAM as a child process, learns its
 * port from the first line it prints, and gives tests HTTP clients bound to that port. It can also
 * run the program to its end and capture what it prints, and list the service's direct children
 * through /proc. spawn, readLine and waitWithTimeout are the process plumbing shared by
 * ServiceProcess and runToEnd. The free functions copy how the client encodes a query and reads
 * fields out of an answer, so tests can compare results the way the client would see them.
 */
#include "ServiceProcess.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace polyglade::test
{
namespace
{
// Returns the child's pid, or -1 when posix_spawn fails; an errFd below zero leaves the child's
// stderr as the parent's.
pid_t spawn(const std::vector<std::string>& arguments, int outFd, int errFd)
{
    // The argv pointers point into program and arguments, which both outlive the posix_spawn call;
    // argv[0] is the program itself and the list ends with nullptr.
    std::vector<char*> argv;
    std::string program = POLYGLADE_SERVICE_PROGRAM;
    argv.push_back(program.data());
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipe is made with O_CLOEXEC, so its own ends close at exec, while the dup2 copies on 1
    // and 2 carry no close-on-exec flag and stay open in the child.
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    if (errFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Reads from fd until a line feed, the end, or the deadline.
std::string readLine(int fd, int timeoutMs)
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Reads one byte at a time so nothing after the first line feed is taken out of the pipe; the
    // result keeps the '\n', or is the partial text when the deadline or the end comes first.
    while (line.find('\n') == std::string::npos)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        // A poll timeout or error only loops back, and the deadline check at the top ends the
        // loop.
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char c;
        if (read(fd, &c, 1) != 1)
            break;
        line += c;
    }
    return line;
}

// Returns the exit code, or 128 plus the signal number for a process ended by a signal (SIGTERM,
// 15, gives 143); polls every 10 ms, and -1 means waitpid failed or the process had to be killed.
int waitWithTimeout(pid_t pid, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline)
    {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Past the deadline the process is killed and reaped so it is not left behind as a zombie.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}
}

ServiceProcess::ServiceProcess(std::vector<std::string> extraArguments)
{
    std::vector<std::string> arguments = {"--port", "0"};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    pid = spawn(arguments, fds[1], -1);
    // Closing the parent's write end lets readLine see the end at once if the child exits before
    // printing, instead of waiting out the full 15 seconds.
    close(fds[1]);
    // The read end stays open for the object's lifetime, so later writes by the service to its
    // stdout still have a reader.
    stdoutPipe = fds[0];
    if (pid < 0)
        return;
    firstLine = readLine(stdoutPipe, 15000);
    const std::string prefix = "http://127.0.0.1:";
    const size_t at = firstLine.find(prefix);
    if (at != std::string::npos)
        port = std::atoi(firstLine.c_str() + at + prefix.size());
}

ServiceProcess::~ServiceProcess()
{
    stop();
    if (stdoutPipe >= 0)
        close(stdoutPipe);
}

int ServiceProcess::stop()
{
    // A second call, or a call on a process that never started, returns -1 without signalling
    // anything.
    if (pid <= 0)
        return -1;
    kill(pid, SIGTERM);
    const int status = waitWithTimeout(pid, 10000);
    pid = -1;
    // Resetting pid and port makes started() false and lets the destructor's stop() do nothing
    // further.
    port = -1;
    return status;
}

bool ServiceProcess::isAlive() const
{
    // waitpid with WNOHANG returns 0 only while the child still runs; once it has exited, this
    // call also reaps it.
    return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0;
}

httplib::Client ServiceProcess::client() const
{
    httplib::Client c("127.0.0.1", port);
    // URL encoding is off so that paths and queries reach the service byte for byte, including raw
    // '|' and deliberately broken percent-escapes.
    c.set_url_encode(false);
    c.set_read_timeout(60, 0);
    c.set_connection_timeout(10, 0);
    return c;
}

httplib::Result ServiceProcess::get(const std::string& pathAndQuery) const
{
    auto c = client();
    // Each call uses a fresh client, so no connection is reused between calls.
    return c.Get(pathAndQuery);
}

std::vector<pid_t> ServiceProcess::childProcesses() const
{
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return children;
    while (dirent* entry = readdir(proc))
    {
        // atoi gives 0 for non-numeric entries such as "self", which are skipped.
        const pid_t candidate = std::atoi(entry->d_name);
        if (candidate <= 0)
            continue;
        const std::string content = readProcFile("/proc/" + std::string(entry->d_name) + "/stat");
        // pid (comm) state ppid ...; comm may hold spaces, so read after the last ')'.
        const size_t close = content.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        // After the last ')' come the state and the parent pid, e.g. "1234 (sed -u) S 1200 ..."
        // gives 'S' and 1200; a process that vanished reads as "" and is skipped earlier, and only
        // direct children match.
        if (std::sscanf(content.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == pid)
            children.push_back(candidate);
    }
    closedir(proc);
    return children;
}

ServiceProcess::Outcome ServiceProcess::runToEnd(const std::vector<std::string>& arguments, int timeoutSeconds)
{
    Outcome outcome;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return outcome;
    // stdout and stderr share one pipe, so output holds both, interleaved in the order they were
    // written.
    const pid_t child = spawn(arguments, fds[1], fds[1]);
    close(fds[1]);
    if (child < 0)
    {
        close(fds[0]);
        return outcome;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline)
    {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        // read returns 0 once every write end is closed, that is when the child and anything
        // holding its output have exited.
        if (n <= 0)
            break;
        outcome.output.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    // The child gets one more second after its output ends; if it still runs it is killed and the
    // status is -1.
    outcome.exitStatus = waitWithTimeout(child, 1000);
    return outcome;
}

std::string readProcFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string content;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    // A failed read discards any bytes already gathered rather than returning a partial file.
    return n < 0 ? std::string() : content;
}

std::string encodeLikeClient(const std::string& utf8)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : utf8)
    {
        // Every byte outside ASCII letters and digits is escaped in upper-case hex: a space
        // becomes "%20", '-' becomes "%2D", and the two bytes C3 A9 become "%C3%A9".
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string translatedTextLikeClient(const std::string& answer)
{
    // For {"a":"x","b":"y"} the text after the first `":"` is `x","b":"y"}`, cut at `",` to give
    // "x"; without `",` or `"}` the whole rest is returned, and JSON escapes are left as they are.
    const size_t start = answer.find("\":\"");
    if (start == std::string::npos)
        return {};
    const std::string rest = answer.substr(start + 3);
    size_t end = rest.find("\",");
    if (end == std::string::npos)
        end = rest.find("\"}");
    return rest.substr(0, end);
}

std::string fieldAfter(const std::string& answer, const std::string& marker)
{
    const std::string full = marker + "\":\"";
    const size_t start = answer.find(full);
    if (start == std::string::npos)
        return {};
    const size_t from = start + full.size();
    // fieldAfter(`{"language":"de"}`, "language") gives "de"; with no closing quote, find returns
    // npos and substr takes the text to the end.
    return answer.substr(from, answer.find('"', from) - from);
}
}
