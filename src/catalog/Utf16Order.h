#pragma once
#include <juce_core/juce_core.h>
#include <string>

namespace polyglade
{
// The text as UTF-16 code units (characters beyond U+FFFF become surrogate pairs).
std::u16string toUtf16Units(const juce::String& text);

// Orders two texts by their UTF-16 code units: case-sensitive, no locale rules. This differs
// from juce::String's comparison (by code points) for characters beyond U+FFFF, which sort
// below U+E000..U+FFFF as UTF-16 units.
int compareUtf16(const juce::String& a, const juce::String& b);
}
