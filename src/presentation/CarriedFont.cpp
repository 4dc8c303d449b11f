#include "presentation/CarriedFont.h"
#include "presentation/ResourceImage.h"

namespace polyglade
{
const void* CarriedFont::data(size_t& size)
{
    static ResourceImage font(false, false, true);
    static const bool found = loadResource(font, resourceId, "RCDATA");
    size = found ? font.size : 0;
    return found ? font.data : nullptr;
}

juce::Typeface::Ptr CarriedFont::typeface()
{
    static juce::Typeface::Ptr carried = []
    {
        size_t size = 0;
        const void* bytes = data(size);
        return bytes != nullptr ? makeTypeface(bytes, size) : juce::Typeface::Ptr();
    }();
    return carried;
}
}
