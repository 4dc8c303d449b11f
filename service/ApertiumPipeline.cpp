#include "ApertiumPipeline.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace polyglade
{
namespace
{
constexpr std::string_view reserved = "\\[]^$/@*#<>{}";

// Apertium's lexical selection stage (lrx-proc) reads an escaped caret that no word follows
// as the start of a word, and then swallows the NUL that ends the text: the pipeline hangs.
// Carets are blanks to every stage anyway, so they travel as a private-use character the
// text does not hold, which all stages pass through as a blank, and come back afterwards.
std::string caretStandIn(std::string_view text)
{
    for (char32_t c = 0xE000; c <= 0xF8FF; ++c)
    {
        const std::string encoded = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                                     static_cast<char>(0x80 | (c & 0x3F))};
        if (text.find(encoded) == std::string_view::npos)
            return encoded;
    }
    return {}; // a text holding the whole private-use area: its carets stay escaped
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    for (size_t found; (found = text.find(from, at)) != std::string_view::npos; at = found + from.size())
    {
        out.append(text.substr(at, found - at));
        out.append(to);
    }
    out.append(text.substr(at));
    return out;
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The stages read and write UTF-8 whatever the service's own locale is.
std::vector<std::string> childEnvironment()
{
    std::vector<std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
    {
        const std::string_view entry(*e);
        if (entry.starts_with("LC_ALL=") || entry.starts_with("LANG="))
            continue;
        env.emplace_back(entry);
    }
    env.emplace_back("LC_ALL=C.UTF-8");
    env.emplace_back("LANG=C.UTF-8");
    return env;
}
}

ApertiumPipeline::ApertiumPipeline(Stages s) : stages(std::move(s))
{
    // A stage that dies makes writes to its pipe raise SIGPIPE; the write's error is enough.
    static std::once_flag ignoreSigpipe;
    std::call_once(ignoreSigpipe, [] { std::signal(SIGPIPE, SIG_IGN); });
}

ApertiumPipeline::~ApertiumPipeline()
{
    std::lock_guard guard(lock);
    stop();
}

std::optional<ApertiumPipeline::Stages> ApertiumPipeline::parseMode(std::string_view text,
                                                                    const std::string& generatorFlag)
{
    Stages stages;
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    const auto endWord = [&] {
        if (inWord)
            words.push_back(word);
        word.clear();
        inWord = false;
    };
    const auto endStage = [&] {
        endWord();
        if (words.empty())
            return false;
        words.insert(words.begin() + 1, "-z");
        stages.push_back(std::move(words));
        words.clear();
        return true;
    };

    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '\'')
        {
            const size_t close = text.find('\'', i + 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            word.append(text.substr(i + 1, close - i - 1));
            inWord = true;
            i = close;
        }
        else if (c == '"')
        {
            const size_t close = text.find('"', i + 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            const std::string_view quoted = text.substr(i + 1, close - i - 1);
            if (quoted.find_first_of("$`\\") != std::string_view::npos)
                return std::nullopt;
            word.append(quoted);
            inWord = true;
            i = close;
        }
        else if (c == '$')
        {
            if (i + 1 >= text.size() || (text[i + 1] != '1' && text[i + 1] != '2') || inWord)
                return std::nullopt;
            if (text[i + 1] == '1' && !generatorFlag.empty())
            {
                word = generatorFlag;
                inWord = true;
            }
            ++i;
            endWord();
        }
        else if (c == '|')
        {
            if (!endStage())
                return std::nullopt;
        }
        else if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            endWord();
        else if (std::string_view(";&<>()`\\*?~{}#").find(c) != std::string_view::npos)
            return std::nullopt;
        else
        {
            word += c;
            inWord = true;
        }
    }
    if (!endStage())
        return std::nullopt;
    return stages;
}

std::string ApertiumPipeline::escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text)
    {
        if (reserved.find(c) != std::string_view::npos)
            out += '\\';
        out += c;
    }
    return out;
}

std::string ApertiumPipeline::unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

bool ApertiumPipeline::start()
{
    stop();
    const std::vector<std::string> envStrings = childEnvironment();
    std::vector<char*> envp;
    for (const auto& e : envStrings)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull < 0)
        return false;

    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0)
    {
        ::close(devNull);
        return false;
    }
    toFirst = input[1];
    int readEnd = input[0];
    bool ok = true;
    for (size_t s = 0; s < stages.size() && ok; ++s)
    {
        int output[2];
        if (pipe2(output, O_CLOEXEC) != 0)
        {
            ok = false;
            break;
        }
        std::vector<char*> argv;
        for (const auto& arg : stages[s])
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);

        const pid_t pid = fork();
        if (pid == 0)
        {
            // Only async-signal-safe calls from here to exec.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The service blocks its stop signals and ignores SIGPIPE; a stage gets the defaults.
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            signal(SIGPIPE, SIG_DFL);
            dup2(readEnd, 0);
            dup2(output[1], 1);
            dup2(devNull, 2);
            // Client connections and other pipelines' pipes must not live on in a stage.
            close_range(3, ~0U, 0);
            execvpe(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        ::close(readEnd);
        ::close(output[1]);
        readEnd = output[0];
        if (pid < 0)
            ok = false;
        else
            pids.push_back(pid);
    }
    fromLast = readEnd;
    ::close(devNull);
    if (!ok)
    {
        stop();
        return false;
    }
    fcntl(toFirst, F_SETFL, fcntl(toFirst, F_GETFL) | O_NONBLOCK);
    fcntl(fromLast, F_SETFL, fcntl(fromLast, F_GETFL) | O_NONBLOCK);
    running = true;
    return true;
}

void ApertiumPipeline::stop()
{
    closeFd(toFirst);
    closeFd(fromLast);
    for (pid_t pid : pids)
        kill(pid, SIGKILL);
    for (pid_t pid : pids)
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR)
        {
        }
    pids.clear();
    running = false;
}

bool ApertiumPipeline::childrenAlive()
{
    for (pid_t pid : pids)
        if (waitpid(pid, nullptr, WNOHANG) != 0)
            return false; // ended (and now reaped), or no longer ours
    if (pids.empty())
        return false;
    // Output nobody asked for, or the end of it, means a stage died and the ones after it
    // flushed what they had: the stream is out of step even if every pid still looks alive.
    pollfd pending{fromLast, POLLIN, 0};
    return poll(&pending, 1, 0) == 0;
}

int ApertiumPipeline::exchange(const std::string& request, std::string& reply, Clock::time_point deadline)
{
    reply.clear();
    size_t written = 0;
    char buffer[65536];
    while (true)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return -1;
        pollfd fds[2] = {{fromLast, POLLIN, 0}, {toFirst, POLLOUT, 0}};
        const nfds_t count = written < request.size() ? 2 : 1;
        const int ready = poll(fds, count, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR)
            return 0;
        if (ready <= 0)
            continue;
        if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)))
        {
            const ssize_t n = ::write(toFirst, request.data() + written, request.size() - written);
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return 0;
            if (n > 0)
                written += static_cast<size_t>(n);
        }
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP))
        {
            const ssize_t n = ::read(fromLast, buffer, sizeof buffer);
            if (n == 0)
                return 0;
            if (n < 0)
            {
                if (errno == EAGAIN || errno == EINTR)
                    continue;
                return 0;
            }
            reply.append(buffer, static_cast<size_t>(n));
            const size_t nul = reply.find('\0');
            if (nul != std::string::npos)
            {
                // Nothing should follow the NUL; if something does, the stream is out of step.
                if (nul + 1 != reply.size() || written < request.size())
                    return 0;
                reply.resize(nul);
                return 1;
            }
        }
    }
}

void ApertiumPipeline::markUse()
{
    lastUseTicks = Clock::now().time_since_epoch().count();
}

ApertiumPipeline::Status ApertiumPipeline::translate(std::string_view text, Clock::time_point deadline,
                                                     std::string& out)
{
    std::unique_lock guard(lock, std::defer_lock);
    if (!guard.try_lock_until(deadline))
        return Status::tooSlow;
    markUse();
    const std::string standIn = text.find('^') == std::string_view::npos ? std::string() : caretStandIn(text);
    const std::string request =
        (standIn.empty() ? escape(text) : escape(replaceAll(text, "^", standIn))) + "\n" + '\0';
    std::string reply;
    Status status = Status::failed;
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        if (!running || !childrenAlive())
            if (!start())
                continue;
        const int outcome = exchange(request, reply, std::min(deadline, Clock::now() + timeout));
        // Every stage passes the line feed after the text through. A reply without it, or
        // one after which a stage is gone, is what a dying pipeline flushed, not an answer.
        if (outcome == 1 && !reply.empty() && reply.back() == '\n' && childrenAlive())
        {
            reply.pop_back();
            out = unescape(reply);
            if (!standIn.empty())
                out = replaceAll(out, standIn, "^");
            status = Status::ok;
            break;
        }
        stop();
        if (outcome < 0)
        {
            // A text that takes this long would take as long again.
            status = Status::tooSlow;
            break;
        }
    }
    markUse();
    return status;
}

std::optional<std::string> ApertiumPipeline::translate(std::string_view text)
{
    std::string out;
    if (translate(text, Clock::now() + timeout, out) != Status::ok)
        return std::nullopt;
    return out;
}

bool ApertiumPipeline::warm()
{
    std::lock_guard guard(lock);
    markUse();
    if (running && childrenAlive())
        return true;
    return start();
}

bool ApertiumPipeline::stopIfIdle()
{
    std::unique_lock guard(lock, std::try_to_lock);
    if (!guard.owns_lock() || !running)
        return false;
    stop();
    return true;
}

std::chrono::steady_clock::time_point ApertiumPipeline::lastUse() const
{
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastUseTicks.load()));
}

std::vector<pid_t> ApertiumPipeline::processIds()
{
    std::lock_guard guard(lock);
    return pids;
}

size_t ApertiumPipeline::proportionalMemoryOf(pid_t pid)
{
    // smaps_rollup sums the process's mappings in one read; "Pss:" is in kB.
    const std::string path = "/proc/" + std::to_string(pid) + "/smaps_rollup";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    buffer[n] = '\0';
    const char* pss = std::strstr(buffer, "\nPss:");
    return pss == nullptr ? 0 : std::strtoull(pss + 5, nullptr, 10) * 1024;
}

size_t ApertiumPipeline::memoryInUse()
{
    size_t total = 0;
    for (pid_t pid : processIds())
        total += proportionalMemoryOf(pid);
    return total;
}
}
