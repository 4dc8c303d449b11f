#include "settingswindow/SystemLaunch.h"
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace polyglade
{
namespace
{
// Runs xdg-open with the address as its one argument, never through a shell, so that no
// character of a configured address can become part of a command. xdg-open hands the
// address on and ends; it is reaped here.
bool runXdgOpen(const juce::String& address)
{
    const std::string argument = address.toStdString();
    char* const argv[] = { const_cast<char*>("xdg-open"), const_cast<char*>(argument.c_str()), nullptr };
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0)
        return false;
    juce::Thread::launch([pid]
    {
        int status = 0;
        waitpid(pid, &status, 0);
    });
    return true;
}
}

void openWebAddress(const juce::String& address)
{
    runXdgOpen(address);
}

bool composeMail(const juce::String& address, const juce::String& subject, const juce::String& body)
{
    return runXdgOpen(mailtoAddress(address, subject, body));
}
}
