#include "app/PlatformGlue.h"
#include <windows.h>

namespace polyglade
{
void enableDropShadows()
{
    BOOL enable = TRUE;
    SystemParametersInfoW(SPI_SETDROPSHADOW, 0, &enable, SPIF_SENDCHANGE);
}
}

namespace polyglade
{
juce::Typeface::Ptr makeCarriedTypeface(const void* data, size_t size)
{
    DWORD fonts = 0;
    // The font stays registered for the life of the process.
    if (AddFontMemResourceEx(const_cast<void*>(data), (DWORD) size, nullptr, &fonts) == nullptr || fonts == 0)
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor(juce::Font(carriedFontFamily, 17.0f, juce::Font::plain));
}
}
