/*
 * Turns the start-with-session entry on or off and builds the text of the Linux entry; the
 * platform files supply the entry's location and write it.
 */
#include "settingswindow/StartupShortcut.h"

namespace polyglade
{
void setStartupShortcut(bool enable)
{
    const auto link = startupEntryFile();
    // An empty File means the platform found no startup folder, so nothing is written or removed.
    if (link == juce::File())
        return;

    if (enable)
        createShortcut(link, runningExecutable());
    else if (link.existsAsFile())
        link.deleteFile();
}

juce::File runningExecutable()
{
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile);
}

juce::String desktopEntryText(const juce::File& target)
{
    const auto path = target.getFullPathName();
    if (path.containsAnyOf("\r\n"))
        return {};

    // Inside the quoted argument of Exec, ", `, $ and \ are escaped with a backslash;
    // then the value's own escaping doubles every backslash, and % is written %%.
    juce::String quoted;
    for (auto c : path)
    {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted << "\\";
        quoted << juce::String::charToString(c);
    }
    // Example: /opt/x$y becomes /opt/x\$y in the loop, then /opt/x\\$y here, and is written inside
    // double quotes.
    const auto exec = "\"" + quoted.replace("\\", "\\\\").replace("%", "%%") + "\"";

    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Polyglade\n"
           "Comment=Polyglade Google Translate Interface\n"
           "Exec=" + exec + "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}
}
