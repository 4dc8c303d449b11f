#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

namespace polyglade
{
// The text half of the program's look: the values the text drawing reads, the interface
// font height, the interface font factor (a size correction for fonts that draw small or
// large), the interface typeface, which is also the default sans-serif and serif typeface
// name, and the interface language.
class ShapingLookAndFeel : public juce::LookAndFeel_V4
{
public:
    float interfaceFontHeight = 17.0f;
    float interfaceFontFactor = 1.0f;
    juce::String interfaceTypeface = "Century Gothic";
    // English name of the interface language: fonts are resolved to a face that holds its
    // letters. Empty: fonts are taken as named.
    juce::String interfaceLanguage;

    void setInterfaceTypeface(const juce::String& name)
    {
        interfaceTypeface = name;
        setDefaultSansSerifTypefaceName(name);
    }
};
}
