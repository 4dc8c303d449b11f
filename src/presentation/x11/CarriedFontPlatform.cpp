/*
 * Builds the typeface straight from the font bytes through JUCE.
 */
#include "presentation/CarriedFont.h"

namespace polyglade
{
juce::Typeface::Ptr CarriedFont::makeTypeface(const void* data, size_t size)
{
    return juce::Typeface::createSystemTypefaceFor(data, size);
}
}
