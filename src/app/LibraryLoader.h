#pragma once
#include <functional>
#include <juce_core/juce_core.h>

namespace polyglade
{
using ModuleHandle = void*;

// The library loading rule: load a library at run time; when that fails, tell the user
// "<library> wurde nicht gefunden!" (through the interface translation) and go on with
// a null handle, which callers treat as "library absent".
//
// Windows: `candidates` holds one full path, loaded with LoadLibraryExW.
// Linux: the system's own shared libraries are used, so `candidates` are sonames (or
// paths) tried in order; the message names the first.
ModuleHandle loadLibraryByRule(const juce::StringArray& candidates);

// The same without any message: for optional libraries and for tests.
ModuleHandle loadLibraryQuietly(const juce::StringArray& candidates);

// A function of a loaded library, by name; null when the handle is null or the name unknown.
void* bindFunction(ModuleHandle module, const char* name);

template <typename Function>
Function bindFunctionAs(ModuleHandle module, const char* name)
{
    return reinterpret_cast<Function>(bindFunction(module, name));
}

void freeLibrary(ModuleHandle module);

// Where the failure message goes. The default shows the platform's plain message box
// (no owner window, title "Polyglade"); tests install their own reporter.
using LibraryFailureReporter = std::function<void(const juce::String& message)>;
void setLibraryFailureReporter(LibraryFailureReporter reporter);

// The message shown when `library` cannot be loaded.
juce::String libraryNotFoundMessage(const juce::String& library);

namespace detail
{
ModuleHandle platformLoadLibrary(const juce::String& pathOrName);
void* platformBindFunction(ModuleHandle module, const char* name);
void platformFreeLibrary(ModuleHandle module);
void platformShowPlainMessage(const juce::String& message);
}
}
