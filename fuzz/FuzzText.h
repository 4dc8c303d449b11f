#pragma once
// What the targets for the program's readers share: text as the program receives it, and
// the visual order from the system's FriBidi (the program loads the same function at run
// time).
#include "presentation/RightToLeftText.h"
#include "translation/CCurlLibrary.h"

#include <cstddef>
#include <cstdint>
#include <fribidi.h>
#include <juce_core/juce_core.h>

namespace polyglade::fuzz
{
// Bytes as an answer's body reaches the readers: through the transfer's UTF-8 cleaning.
inline juce::String answerText(const uint8_t* data, size_t size)
{
    return decodeUtf8Body(reinterpret_cast<const char*>(data), size);
}

// Every character of a juce::String a reader produced must be a Unicode scalar value.
inline bool holdsOnlyScalarValues(const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = (uint32_t) p.getAndAdvance();
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
    }
    return true;
}

class SystemFribidi : public VisualOrderSource
{
public:
    SystemFribidi() { setVisualOrderSource(this); }
    ~SystemFribidi() override { setVisualOrderSource(nullptr); }
    FribidiLog2Vis visualOrderFunction() const override
    {
        return reinterpret_cast<FribidiLog2Vis>(&fribidi_log2vis);
    }
};
}
