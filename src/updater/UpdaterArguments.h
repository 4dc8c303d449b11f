#pragma once
#include "UpdaterSystem.h"
#include <vector>

// What the updater does with the arguments it was started with; main() only gathers them.
namespace updater
{
// The decimal process id of the first argument: only digits, at most 4294967295 (a Windows
// process id); 0 for anything else, which the updater takes as "no process to wait for".
unsigned long readProcessId(const NativeString& text);

// Waits for the process, puts the new program in place unless only a restart is asked for,
// and starts the program. Fewer than four arguments: nothing is touched. Always 0.
int runUpdater(const std::vector<NativeString>& arguments);
}
