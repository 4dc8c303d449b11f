#include "UpdaterArguments.h"

namespace updater
{
unsigned long readProcessId(const NativeString& text)
{
    // Counted in 64 bits: where unsigned long has 32, a longer number would wrap around to
    // some other, small process id.
    unsigned long long value = 0;
    for (auto c : text)
    {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (unsigned long long) (c - '0');
        if (value > 0xFFFFFFFFULL)
            return 0;
    }
    return (unsigned long) value;
}

int runUpdater(const std::vector<NativeString>& arguments)
{
    // Started by hand, or by something that is not the main program: touch nothing.
    if (arguments.size() < 4)
        return 0;
    const auto& newProgram = arguments[1];
    const auto& program = arguments[2];
    const auto& hookLibraryOrMarker = arguments[3];

    if (const auto processId = readProcessId(arguments[0]); processId != 0)
        waitForProcessEnd(processId);

    // The program running from the program folder under its own name would be moved away
    // and deleted: it is kept, and only restarted.
    if (hookLibraryOrMarker != UPDATER_TEXT("JUST_RESTART") && !sameFile(newProgram, program))
    {
        // The new program writes the hook library anew at its start.
        if (!hookLibraryOrMarker.empty())
            deleteFile(hookLibraryOrMarker);
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            if (moveOver(newProgram, program))
                break;
            sleepMilliseconds(50);
        }
        deleteFile(newProgram);
    }

    startProgram(program);
    return 0;
}
}
