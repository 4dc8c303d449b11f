#include "update/UpdaterLaunch.h"
#include <csignal>
#include <spawn.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace polyglade::detail
{
int currentProcessId()
{
    return (int) getpid();
}

bool startUpdaterProcess(const juce::File& updater, const juce::StringArray& arguments)
{
    std::vector<std::string> words { updater.getFullPathName().toStdString() };
    for (const auto& argument : arguments)
        words.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // A session of its own, so that a closing terminal or the end of this process's
    // group does not take the updater along; default signal handling and mask.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int result = posix_spawn(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return result == 0;
}

bool canReplaceExecutable(const juce::File& executable)
{
    // Replacing means renaming a new file over it, which needs the folder writable.
    return access(executable.getParentDirectory().getFullPathName().toRawUTF8(), W_OK) == 0;
}
}
