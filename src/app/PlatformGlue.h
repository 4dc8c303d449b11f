#pragma once

namespace polyglade
{
// Switches on the system-wide drop shadow under menus and tool windows (Windows). X11
// has no such switch: shadows are the compositor's business, so it does nothing there.
void enableDropShadows();
}

#include <juce_graphics/juce_graphics.h>

namespace polyglade
{
// The family name inside the font the program carries (RCDATA 131).
inline constexpr const char* carriedFontFamily = "TeX Gyre Adventor";

// Makes the carried font usable and returns its typeface, or null. Windows registers it
// with the system for this process (AddFontMemResourceEx) and opens it by its family
// name, which GDI needs; Linux builds the typeface straight from the bytes.
juce::Typeface::Ptr makeCarriedTypeface(const void* data, size_t size);
}
