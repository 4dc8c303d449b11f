#include "presentation/CarriedFont.h"
#include <windows.h>

namespace polyglade
{
juce::Typeface::Ptr CarriedFont::makeTypeface(const void* data, size_t size)
{
    DWORD fonts = 0;
    // The font stays registered for the life of the process.
    if (AddFontMemResourceEx(const_cast<void*>(data), (DWORD) size, nullptr, &fonts) == nullptr || fonts == 0)
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor(juce::Font(family, 17.0f, juce::Font::plain));
}
}
