#pragma once
#include <string>
#include <juce_core/juce_core.h>

// Text as a plain array of code points, for walks that need positions.
namespace polyglade
{
inline std::u32string toCodePoints(const juce::String& text)
{
    std::u32string out;
    out.reserve((size_t) text.length());
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        out.push_back((char32_t) p.getAndAdvance());
    return out;
}

inline juce::String fromCodePoints(const std::u32string& text)
{
    if (text.empty())
        return {};
    return juce::String(juce::CharPointer_UTF32(reinterpret_cast<const juce::juce_wchar*>(text.data())), text.size());
}

// Exactly `count` UTF-16 units as the system hands them over (the clipboard): pairs become
// their character, a surrogate without its partner becomes U+FFFD, and the text ends at the
// first zero unit. Nothing past `count` is read. JUCE's own UTF-16 reading takes its limit
// in characters, looks one unit past a trailing high surrogate, and joins a surrogate with
// any unit from U+DC00 up, even U+E000..U+FFFF.
inline juce::String textFromUtf16(const char16_t* units, size_t count)
{
    std::u32string out;
    out.reserve(count);
    for (size_t i = 0; i < count && units[i] != 0; ++i)
    {
        const char32_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        {
            out.push_back(0x10000 + ((unit - 0xD800) << 10) + (char32_t) (units[i + 1] - 0xDC00));
            ++i;
        }
        else if (unit >= 0xD800 && unit <= 0xDFFF)
            out.push_back(0xFFFD);
        else
            out.push_back(unit);
    }
    return fromCodePoints(out);
}
}
