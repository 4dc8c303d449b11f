#pragma once
#include "catalog/CUILanguageCatalog.h"
#include "catalog/LanguageTable.h"
#include <juce_core/juce_core.h>
#include <map>

namespace polyglade::test
{
inline juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

// A small English translation file built from the language table: every German language
// name to its English name ("Traditional Chinese" for "Chinesisch traditionell"), plus a few
// interface texts. Written the way the carried files are: CRLF line ends, spaces vary.
inline juce::String englishMiniTranslation()
{
    juce::String text = "language: English\r\n\r\n";
    for (int i = 0; i < languageRowCount(); ++i)
    {
        const auto& row = languageTable()[i];
        auto english = row.germanName() == utf8("Chinesisch traditionell") ? juce::String("Traditional Chinese")
                                                                           : row.englishName();
        text << "\"" << row.germanName() << "\" = \"" << english << "\"\r\n";
    }
    text << "\"Automatisch\"= \"Automatic\"\r\n";
    text << utf8("\"Schließen\"  =  \"Close\" \r\n");
    return text;
}

inline juce::String arabicMiniTranslation()
{
    return utf8("language: Arabic\r\n\r\n"
                "\"Automatisch\" = \"تلقائي\"\r\n"
                "\"Schließen\" = \"إغلاق\"\r\n"
                "\"Deutsch\" = \"الألمانية\"\r\n"
                "\"Über\" = \"حول \\\"Polyglade\\\" 2024\"\r\n"
                "\"Zeile\" = \"سطر\\nسطر\"\r\n");
}

// Translation files kept in memory, standing in for the program's resources; records
// which ids were asked for.
struct InMemoryTranslations
{
    std::map<int, juce::String> files;
    juce::Array<int> requested;

    CUILanguageCatalog::TranslationReader reader()
    {
        return [this](int id) {
            requested.add(id);
            auto found = files.find(id);
            return found != files.end() ? found->second : juce::String();
        };
    }
};

// Leaves no current JUCE mapping behind, whatever the test made current.
struct CurrentMappingsReset
{
    ~CurrentMappingsReset() { juce::LocalisedStrings::setCurrentMappings(nullptr); }
};
}
