#include "../UpdaterSystem.h"
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace updater
{
namespace
{
// A process that has ended but not been collected by its parent still answers kill().
bool isZombie(unsigned long processId)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%lu/stat", processId);
    FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return false;
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    // "pid (name) S ...": the state follows the last ')'.
    const char* close = read ? std::strrchr(line, ')') : nullptr;
    return close != nullptr && close[1] == ' ' && close[2] == 'Z';
}

// Copies into a new file beside `to` (same file system) and renames that over `to`.
bool copyOver(const NativeString& from, const NativeString& to, mode_t mode)
{
    const NativeString temporary = to + ".new-" + std::to_string(getpid());
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    bool ok = out >= 0;
    char buffer[65536];
    while (ok)
    {
        const ssize_t got = read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        ok = got > 0 && write(out, buffer, (size_t) got) == got;
    }
    close(in);
    if (out >= 0)
    {
        ok = ok && fchmod(out, mode) == 0 && fsync(out) == 0;
        ok = close(out) == 0 && ok;
    }
    ok = ok && rename(temporary.c_str(), to.c_str()) == 0;
    if (!ok)
        unlink(temporary.c_str());
    return ok;
}
}

void waitForProcessEnd(unsigned long processId)
{
    // A number no pid_t can hold names no process; cast, it could name init or a group.
    if (processId == 0 || processId > (unsigned long) std::numeric_limits<pid_t>::max())
        return;
    const auto pid = (pid_t) processId;
    while (!(kill(pid, 0) != 0 && errno == ESRCH) && !isZombie(processId))
        sleepMilliseconds(50);
}

bool moveOver(const NativeString& from, const NativeString& to)
{
    // The new program takes the permissions of the one it replaces.
    struct stat old {};
    const mode_t mode = stat(to.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0755;
    if (chmod(from.c_str(), mode) != 0)
        return false;
    // Renaming is atomic: whoever starts the program meanwhile gets the old or the new one.
    if (rename(from.c_str(), to.c_str()) == 0)
        return true;
    return errno == EXDEV && copyOver(from, to, mode);
}

void deleteFile(const NativeString& path)
{
    unlink(path.c_str());
}

bool sameFile(const NativeString& a, const NativeString& b)
{
    struct stat first {}, second {};
    if (stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return a == b;
}

void sleepMilliseconds(int milliseconds)
{
    usleep((useconds_t) milliseconds * 1000);
}

void startProgram(const NativeString& path)
{
    // Nothing of the main program's open files reaches the program started anew.
    for (int fd = 3, last = (int) sysconf(_SC_OPEN_MAX); fd < last && fd < 65536; ++fd)
        close(fd);
    execl(path.c_str(), path.c_str(), (char*) nullptr);
}
}
