#pragma once
#include <juce_core/juce_core.h>

namespace polyglade
{
// The entry that makes the program start with the user's session: "Polyglade.lnk" in
// the Startup folder on Windows, "Polyglade.desktop" in the XDG autostart folder
// ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart) on Linux. An empty File when
// the folder is not there (Linux creates its autostart folder on demand).
juce::File startupEntryFile();

// Writes one start-up entry at `link` that starts `target`. 0 on success, else the
// failing step's result code.
long createShortcut(const juce::File& link, const juce::File& target);

// Creates (pointing at the running executable) or removes the start-up entry. Failures
// are silent: the caller keeps the setting as the toggle shows.
void setStartupShortcut(bool enable);

// The running executable's full path.
juce::File runningExecutable();

// The text of a Linux start-up entry that starts `target`; empty when the path cannot
// be written into one (a line break in it).
juce::String desktopEntryText(const juce::File& target);
}
