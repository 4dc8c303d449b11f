/*
 * Loads libraries by trying each candidate in order through the platform functions. When none
 * loads, it builds the not-found message from the first candidate and sends it to the installed
 * reporter, or to the platform message box when no reporter is set.
 */
#include "app/LibraryLoader.h"

namespace polyglade
{
namespace
{
LibraryFailureReporter& failureReporter()
{
    // This is a function-local static, so the reporter exists before any caller, whatever the
    // order of static initialisation.
    static LibraryFailureReporter reporter;
    return reporter;
}
}

juce::String libraryNotFoundMessage(const juce::String& library)
{
    return library + " " + TRANS("wurde nicht gefunden!");
}

void setLibraryFailureReporter(LibraryFailureReporter reporter)
{
    failureReporter() = std::move(reporter);
}

ModuleHandle loadLibraryQuietly(const juce::StringArray& candidates)
{
    for (const auto& candidate : candidates)
        if (auto module = detail::platformLoadLibrary(candidate))
            return module;
    return nullptr;
}

ModuleHandle loadLibraryByRule(const juce::StringArray& candidates)
{
    if (auto module = loadLibraryQuietly(candidates))
        return module;

    // With no candidates at all, the message names an empty library.
    const auto message = libraryNotFoundMessage(candidates.isEmpty() ? juce::String() : candidates[0]);
    if (auto& reporter = failureReporter())
        reporter(message);
    else
        detail::platformShowPlainMessage(message);
    return nullptr;
}

void* bindFunction(ModuleHandle module, const char* name)
{
    return module != nullptr ? detail::platformBindFunction(module, name) : nullptr;
}

void freeLibrary(ModuleHandle module)
{
    if (module != nullptr)
        detail::platformFreeLibrary(module);
}
}
