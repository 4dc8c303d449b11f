#pragma once
#include "catalog/CUILanguageContainer.h"
#include <functional>
#include <juce_core/juce_core.h>

// The languages the interface can be shown in, and the loading of the interface translation.
class CUILanguageCatalog
{
public:
    // Reads the translation file with a resource id as decoded UTF-8 text; empty when missing.
    using TranslationReader = std::function<juce::String(int resourceId)>;

    // `settings` holds the "Font_" keys (only read here). `interfaceLanguage` is the owner's
    // working copy of "UILanguage": the English name of the current interface language.
    CUILanguageCatalog(const juce::PropertySet& settings, juce::String& interfaceLanguage, TranslationReader reader);

    void build();

    // The default of "UILanguage": the first entry whose Windows language id equals the
    // user's, else "English".
    juce::String defaultInterfaceLanguage() const;
    juce::String defaultInterfaceLanguageFor(int windowsPrimaryLanguageId) const;

    // Loads the translation of the interface language and makes it JUCE's current mapping
    // (which owns it from then on); a name no entry has becomes "English" first. Right-to-left
    // translations are stored in visual order. The entries' display names become English.
    // Returns the interface translation, null for German.
    juce::LocalisedStrings* loadInterfaceLanguage();

    int indexOfInterfaceLanguage(const juce::String& englishName) const;  // size() when absent
    int indexOfInterfaceDisplayName(const juce::String& displayName) const; // size() when absent
    juce::String interfaceFont() const;
    bool isInterfaceRightToLeft() const;
    int instructionLineWidth() const;

    int size() const { return entries.size(); }
    CUILanguageContainer* getEntry(int position) const { return entries[position].get(); }

    // Parses a translation file's text (a byte-order mark is skipped), keys ignoring case.
    static std::unique_ptr<juce::LocalisedStrings> parseTranslation(const juce::String& text);
    // The same mapping with every value in visual order; a value that cannot be converted
    // keeps its logical order.
    static std::unique_ptr<juce::LocalisedStrings> inVisualOrder(const juce::LocalisedStrings& strings);

private:
    const juce::PropertySet& settings;
    juce::String& interfaceLanguage;
    TranslationReader reader;
    juce::ReferenceCountedArray<CUILanguageContainer> entries;

    const CUILanguageContainer* currentEntry() const;
    void sortByDisplayName();
};

namespace polyglade
{
// The line width of the instruction texts for an interface language; a negative width asks
// for hard splitting into pieces of that many characters.
int instructionLineWidthFor(const juce::String& interfaceLanguage);

// Splits `text` into at most `lineLimit` lines for the instructions page (see the .cpp).
void splitInstructionText(int width, const juce::String& text, int lineLimit, juce::StringArray& lines);
}
