#pragma once
#include <cstdint>
#include <juce_core/juce_core.h>

// One entry of the interface language catalog.
class CUILanguageContainer : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<CUILanguageContainer>;

    CUILanguageContainer(std::int32_t resource, std::uint16_t windowsId, juce::String english, juce::String font,
                         juce::String display)
        : resourceId(resource), windowsLanguageId(windowsId), englishName(std::move(english)),
          fontName(std::move(font)), displayName(std::move(display))
    {
    }

    std::int32_t resourceId;          // the translation file's resource id; -1 for German
    std::uint16_t windowsLanguageId;  // matched against the user's interface language
    juce::String englishName;         // what the "UILanguage" setting stores
    juce::String fontName;            // the table's font or its "Font_" override
    juce::String displayName;         // German name at first; the English name once loaded
};
