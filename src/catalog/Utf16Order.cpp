#include "catalog/Utf16Order.h"

namespace polyglade
{
std::u16string toUtf16Units(const juce::String& text)
{
    std::u16string units;
    units.reserve((size_t) text.length());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        auto c = (std::uint32_t) p.getAndAdvance();
        if (c >= 0x10000 && c <= 0x10FFFF)
        {
            c -= 0x10000;
            units.push_back((char16_t) (0xD800 + (c >> 10)));
            units.push_back((char16_t) (0xDC00 + (c & 0x3FF)));
        }
        else
        {
            units.push_back((char16_t) c);
        }
    }
    return units;
}

int compareUtf16(const juce::String& a, const juce::String& b)
{
    return toUtf16Units(a).compare(toUtf16Units(b));
}
}
