#pragma once
#include <juce_graphics/juce_graphics.h>

namespace polyglade
{
// "Century Gothic" is not free to ship: where it is not installed, the font the program
// carries (TeX Gyre Adventor, RCDATA 131) stands in for it.
class CarriedFont
{
public:
    // The family name inside the carried font.
    static constexpr const char* family = "TeX Gyre Adventor";
    // The resource that holds it.
    static constexpr int resourceId = 131;

    // The typeface made from the carried font, or null when the resource is missing. Made
    // once, on first use.
    static juce::Typeface::Ptr typeface();

    // The carried font's bytes (the resource), or null.
    static const void* data(size_t& size);

    // Makes font bytes usable and returns their typeface, or null. Windows registers them
    // with the system for this process (AddFontMemResourceEx) and opens them by their family
    // name, which GDI needs; Linux builds the typeface straight from the bytes.
    static juce::Typeface::Ptr makeTypeface(const void* data, size_t size);
};
}
