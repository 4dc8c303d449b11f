#pragma once
#include <juce_core/juce_core.h>

namespace polyglade
{
// The nine characters that end a sentence: for request splitting, line-break restoration,
// sentence reordering of right-to-left text and the line splitting of the instructions.
inline bool isSentenceMark(juce::juce_wchar c)
{
    switch (c)
    {
        case '.':
        case ':':
        case '!':
        case '?':
        case 0x3002: // ideographic full stop
        case 0xFF1F: // full-width question mark
        case 0xFF1A: // full-width colon
        case 0xFF01: // full-width exclamation mark
        case 0x061F: // Arabic question mark
            return true;
        default:
            return false;
    }
}
}
