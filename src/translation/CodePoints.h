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
}
