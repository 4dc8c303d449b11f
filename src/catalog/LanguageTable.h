#pragma once
#include <cstdint>
#include <juce_core/juce_core.h>

namespace polyglade
{
// One row of the fixed language table from which both language catalogs are built.
// Texts are UTF-8; read them through the accessors, which decode them.
struct LanguageRow
{
    std::int32_t interfaceFileId;      // resource id of the interface translation; -1 for German
    std::uint16_t windowsLanguageId;   // Windows primary language id matched against the user's
    const char* font;
    const char* english;
    const char* german;
    const char* code;                  // translation service code; empty only in the closing row

    juce::String fontName() const { return juce::String::fromUTF8(font); }
    juce::String englishName() const { return juce::String::fromUTF8(english); }
    juce::String germanName() const { return juce::String::fromUTF8(german); }
    juce::String serviceCode() const { return juce::String::fromUTF8(code); }
};

// The language rows in table order, followed by the closing row (the automatic entry).
// The number of language rows is the number of rows before the first empty service code,
// so rows can be added without keeping a count in step.
const LanguageRow* languageTable();
int languageRowCount();
const LanguageRow& automaticRow();

// English names of the languages written right to left. "Urdu" has no row; it is kept so
// that the name test answers for it as well.
const juce::StringArray& rightToLeftLanguageNames();

// The resource id of the English interface translation, the fallback of every lookup.
constexpr int englishTranslationResourceId = 182;
}
