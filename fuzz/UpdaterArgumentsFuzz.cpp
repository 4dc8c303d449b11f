// The updater's arguments, as any program could start it with. The system it acts on is a
// fake that records what was asked and checks it against what the arguments allow.
#include "UpdaterArguments.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

namespace
{
struct FakeSystem
{
    std::vector<std::string> arguments;
    int starts = 0;
    int moves = 0;
};
FakeSystem fake;

bool isArgument(const std::string& path)
{
    for (const auto& argument : fake.arguments)
        if (argument == path)
            return true;
    return false;
}
}

namespace updater
{
void waitForProcessEnd(unsigned long processId)
{
    // Only the number the first argument spells, and one a process id can be.
    const auto& first = fake.arguments.at(0);
    if (processId == 0 || processId > 0xFFFFFFFFUL || first.find_first_not_of("0123456789") != std::string::npos
        || std::stoull(first) != processId)
        __builtin_trap();
}
bool moveOver(const NativeString& from, const NativeString& to)
{
    if (fake.arguments.size() < 4 || from != fake.arguments[1] || to != fake.arguments[2])
        __builtin_trap();
    return ++fake.moves % 3 == 0; // some moves fail for a while, as with a program still closing
}
void deleteFile(const NativeString& path)
{
    if (!isArgument(path))
        __builtin_trap(); // only what the arguments name
}
bool sameFile(const NativeString& a, const NativeString& b)
{
    return a == b;
}
void sleepMilliseconds(int) {}
void startProgram(const NativeString& path)
{
    if (fake.arguments.size() < 4 || path != fake.arguments[2])
        __builtin_trap();
    ++fake.starts;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    fake = {};
    const auto count = input.ConsumeIntegralInRange<size_t>(0, 6);
    for (size_t i = 0; i < count; ++i)
        fake.arguments.push_back(input.ConsumeRandomLengthString(64));
    if (updater::runUpdater(fake.arguments) != 0)
        __builtin_trap();
    // Started again exactly when the arguments come from the program.
    if (fake.starts != (fake.arguments.size() >= 4 ? 1 : 0))
        __builtin_trap();
    // The process id is read back the way it was written, or not at all.
    const auto id = updater::readProcessId(input.ConsumeRemainingBytesAsString());
    if (id > 0xFFFFFFFFUL)
        __builtin_trap();
    return 0;
}
