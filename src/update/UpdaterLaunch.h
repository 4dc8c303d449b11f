#pragma once
#include <functional>
#include <juce_core/juce_core.h>

namespace polyglade
{
// The marker the updater takes, in place of the hook library's path, for "only restart".
inline constexpr const char* justRestartMarker = "JUST_RESTART";

// The updater's four arguments, in order: this process's id, the new program's path, the
// running executable's path, and the hook library's path or the restart marker.
juce::StringArray updaterArguments(int processId, const juce::File& newProgram, const juce::File& program,
                                   const juce::String& hookLibraryOrMarker);

// Each argument in double quotes, one space between: the command line the updater gets.
juce::String joinQuoted(const juce::StringArray& arguments);

// Starts `updater` hidden for the program file named `programName` in the program folder
// ("Polyglade_" for an update, "Polyglade" for a restart). Argument 4 is the restart marker
// when the interface language was changed (and the flag is cleared), the hook library's
// path otherwise. True when the updater started.
bool launchUpdater(const juce::File& updater, const juce::String& programName, const juce::File& programFolder,
                   const juce::File& executable, const juce::String& hookLibraryPath, bool& interfaceLanguageChanged);

// The updater copy for restarts, "restart.exe" in the program folder (Windows): written
// with `writeOut` only when it is missing, so a copy left by an earlier version is used as
// it is.
juce::File restartUpdater(const juce::File& programFolder, const std::function<void(const juce::File&)>& writeOut);

namespace detail
{
int currentProcessId();
// Starts the updater with its arguments, without a window, detached from this process.
bool startUpdaterProcess(const juce::File& updater, const juce::StringArray& arguments);
// Whether the user can put a new file in place of the executable.
bool canReplaceExecutable(const juce::File& executable);
}
}
