#pragma once
#include "catalog/CGoogleLangContainer.h"
#include <juce_core/juce_core.h>

// The languages a translation can be from or into. Position 0 is the automatic entry
// (detect the source language); the languages follow sorted by display name in UTF-16
// code units. Positions never change after build().
class CGoogleLangCatalog
{
public:
    // `settings` holds the "Font_" keys; `targetLanguage` is the owner's working copy of the
    // current target position, read by targetFont() and isTargetRightToLeft().
    CGoogleLangCatalog(juce::PropertySet& settings, const int& targetLanguage);

    // Builds the entries with the display names of the interface translation that is current
    // now, then applies and writes back the "Font_" overrides.
    void build();
    void applyFontOverrides();

    int getNumEntries() const { return entries.size(); }
    CGoogleLangContainer* getEntry(int position) const { return entries[position].get(); }

    juce::String codeAt(int position) const;
    int automaticIndex() const;
    // For codes that are in the table; -1 otherwise.
    int indexOfKnownCode(const juce::String& code) const;
    int findCode(const juce::String& code) const;
    // By English name ignoring case; the position of English when none matches.
    int indexForLanguageName(const juce::String& englishName) const;
    int indexOfDisplayName(const juce::String& displayName) const;

    juce::String targetFont() const;
    bool isTargetRightToLeft() const;

    // The position for a stored source code: unknown codes give the automatic entry.
    int sourcePositionFor(const juce::String& storedCode) const;
    // The position for a stored target code: the automatic entry and unknown codes give English.
    int targetPositionFor(const juce::String& storedCode) const;
    // The code a first start proposes as target: the interface language's, else English's.
    juce::String defaultTargetCodeFor(const juce::String& interfaceLanguage) const;

private:
    juce::PropertySet& settings;
    const int& targetLanguage;
    juce::ReferenceCountedArray<CGoogleLangContainer> entries;

    bool isPosition(int position) const { return position >= 0 && position < entries.size(); }
};
