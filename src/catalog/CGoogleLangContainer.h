#pragma once
#include <juce_core/juce_core.h>

// One entry of the translation language catalog.
class CGoogleLangContainer : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<CGoogleLangContainer>;

    CGoogleLangContainer(juce::String font, juce::String english, juce::String display, juce::String code)
        : fontName(std::move(font)), englishName(std::move(english)), displayName(std::move(display)),
          serviceCode(std::move(code))
    {
    }

    juce::String fontName;    // the table's font or its "Font_" override
    juce::String englishName; // key of the "Font_" setting and of the right-to-left test
    juce::String displayName; // the German name through the interface translation at build time
    juce::String serviceCode; // the translation service's code; empty for the automatic entry
};
