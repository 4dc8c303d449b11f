#include "app/PlatformGlue.h"

namespace polyglade
{
void enableDropShadows() {}
}

namespace polyglade
{
juce::Typeface::Ptr makeCarriedTypeface(const void* data, size_t size)
{
    return juce::Typeface::createSystemTypefaceFor(data, size);
}
}
