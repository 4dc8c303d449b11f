/*
 * Puts together and starts the updater: updaterArguments fixes the order of the four arguments,
 * joinQuoted turns them into one command line, and launchUpdater picks the fourth argument and
 * hands the start to the platform's process functions.
 */
#include "update/UpdaterLaunch.h"
#include "update/UpdateAnswer.h"

namespace polyglade
{
juce::StringArray updaterArguments(int processId, const juce::File& newProgram, const juce::File& program,
                                   const juce::String& hookLibraryOrMarker)
{
    return { juce::String(processId), newProgram.getFullPathName(), program.getFullPathName(), hookLibraryOrMarker };
}

juce::String joinQuoted(const juce::StringArray& arguments)
{
    juce::StringArray quoted;
    for (const auto& argument : arguments)
        quoted.add("\"" + argument + "\"");
    return quoted.joinIntoString(" ");
}

juce::File restartUpdater(const juce::File& programFolder, const std::function<void(const juce::File&)>& writeOut)
{
    programFolder.createDirectory();
    const auto updater = programFolder.getChildFile("restart.exe");
    // An existing copy is used as it is, even when writeOut would write a different one.
    if (!updater.existsAsFile())
        writeOut(updater);
    return updater;
}

bool launchUpdater(const juce::File& updater, const juce::String& programName, const juce::File& programFolder,
                   const juce::File& executable, const juce::String& hookLibraryPath, bool& interfaceLanguageChanged)
{
    juce::String fourth = hookLibraryPath;
    if (interfaceLanguageChanged)
    {
        fourth = justRestartMarker;
        // The flag is cleared before the start, so it stays cleared even when the updater fails to
        // start.
        interfaceLanguageChanged = false;
    }
    const auto newProgram = programFolder.getChildFile(programFileName(programName));
    return detail::startUpdaterProcess(updater, updaterArguments(detail::currentProcessId(), newProgram, executable, fourth));
}
}
