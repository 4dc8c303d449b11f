#pragma once
#include <string>

// What the updater asks of the system. Paths are the system's own strings: UTF-16 on
// Windows, bytes elsewhere.
namespace updater
{
#ifdef _WIN32
using NativeString = std::wstring;
#define UPDATER_TEXT(t) L##t
#else
using NativeString = std::string;
#define UPDATER_TEXT(t) t
#endif

// Returns once the process has ended; at once when there is no such process.
void waitForProcessEnd(unsigned long processId);
// Puts `from` in the place of `to` (replacing it); true on success.
bool moveOver(const NativeString& from, const NativeString& to);
void deleteFile(const NativeString& path);
// True when both paths lead to one file.
bool sameFile(const NativeString& a, const NativeString& b);
void sleepMilliseconds(int milliseconds);
// Starts the program without arguments. On POSIX systems the updater becomes it.
void startProgram(const NativeString& path);
}
