#pragma once
#include <juce_core/juce_core.h>

namespace polyglade
{
// The hotkey list's items, id 1 to 14, as the user's keyboard names the keys: id 1 is
// the Windows key ("Super" on Linux), 2 the context-menu key, 3 to 14 F1 to F12.
juce::String hotkeyItemText(int id);
inline constexpr int hotkeyItemCount = 14;
}
