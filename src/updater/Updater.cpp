// The updater: started by the main program with four arguments (the program's process id,
// the new program's path, the program's path, and the hook library's path or
// "JUST_RESTART"), it waits for the program to end, puts the new program in its place
// unless only a restart is asked for, and starts the program again. It shows and prints
// nothing and always ends with exit code 0.
#include "UpdaterSystem.h"
#include <vector>

namespace
{
unsigned long readProcessId(const updater::NativeString& text)
{
    unsigned long value = 0;
    for (auto c : text)
    {
        if (c < '0' || c > '9' || value > 429496729UL)
            return 0;
        value = value * 10 + (unsigned long) (c - '0');
    }
    return value;
}

int runUpdater(const std::vector<updater::NativeString>& arguments)
{
    // Started by hand, or by something that is not the main program: touch nothing.
    if (arguments.size() < 4)
        return 0;
    const auto& newProgram = arguments[1];
    const auto& program = arguments[2];
    const auto& hookLibraryOrMarker = arguments[3];

    if (const auto processId = readProcessId(arguments[0]); processId != 0)
        updater::waitForProcessEnd(processId);

    // The program running from the program folder under its own name would be moved away
    // and deleted: it is kept, and only restarted.
    if (hookLibraryOrMarker != UPDATER_TEXT("JUST_RESTART") && !updater::sameFile(newProgram, program))
    {
        // The new program writes the hook library anew at its start.
        if (!hookLibraryOrMarker.empty())
            updater::deleteFile(hookLibraryOrMarker);
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            if (updater::moveOver(newProgram, program))
                break;
            updater::sleepMilliseconds(50);
        }
        updater::deleteFile(newProgram);
    }

    updater::startProgram(program);
    return 0;
}
}

#ifdef _WIN32
int wmain(int argc, wchar_t** argv)
#else
int main(int argc, char** argv)
#endif
{
    std::vector<updater::NativeString> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return runUpdater(arguments);
}
