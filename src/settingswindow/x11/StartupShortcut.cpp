#include "settingswindow/StartupShortcut.h"
#include <cstdlib>

namespace polyglade
{
juce::File startupEntryFile()
{
    juce::File config;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and to be ignored.
    if (xdg != nullptr && juce::File::isAbsolutePath(juce::String::fromUTF8(xdg)))
        config = juce::File(juce::String::fromUTF8(xdg));
    else
        config = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".config");

    const auto folder = config.getChildFile("autostart");
    if (!folder.isDirectory() && !folder.createDirectory().wasOk())
        return {};
    return folder.getChildFile("Polyglade.desktop");
}

long createShortcut(const juce::File& link, const juce::File& target)
{
    const auto text = desktopEntryText(target);
    if (text.isEmpty())
        return 1;
    // Written beside the entry and moved over it, so that a session starting meanwhile
    // never reads half an entry.
    juce::TemporaryFile temporary(link);
    if (!temporary.getFile().replaceWithText(text, false, false, "\n"))
        return 2;
    return temporary.overwriteTargetFileWithTemporary() ? 0 : 3;
}
}
