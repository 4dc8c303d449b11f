#include "settingswindow/HotkeyNames.h"
#include <juce_core/juce_core.h>

namespace polyglade
{
juce::String hotkeyItemText(int id)
{
    if (id >= 3 && id <= hotkeyItemCount)
        return "F" + juce::String(id - 2);
#ifdef _WIN32
    if (id == 1)
        return "Windows";
    if (id == 2)
        return juce::translate(juce::String::fromUTF8("Men\xc3\xbc"));
#else
    // The names X11 gives these keys, as the capture shows them.
    if (id == 1)
        return "Super";
    if (id == 2)
        return "Menu";
#endif
    return {};
}
}
