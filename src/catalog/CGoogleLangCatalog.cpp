/*
 * Builds the ordered list of translation languages and answers position and code questions about
 * it. build() sorts the table's rows by translated display name and then puts the automatic row in
 * front. After that, applyFontOverrides syncs each language's font with its "Font_" setting. The
 * lookups fall back to the automatic entry or to English when a code or name is unknown.
 * targetLanguage is held by reference, so the font and right-to-left queries always follow the
 * owner's current value.
 */
#include "catalog/CGoogleLangCatalog.h"
#include "catalog/LanguageTable.h"
#include "catalog/Utf16Order.h"
#include "presentation/RightToLeftText.h"

CGoogleLangCatalog::CGoogleLangCatalog(juce::PropertySet& settingsToUse, const int& target)
    : settings(settingsToUse), targetLanguage(target)
{
}

void CGoogleLangCatalog::build()
{
    entries.clear();
    const auto* rows = polyglade::languageTable();
    const int rowCount = polyglade::languageRowCount();

    for (int i = 0; i < rowCount; ++i)
    {
        const auto& row = rows[i];
        CGoogleLangContainer::Ptr entry = new CGoogleLangContainer(row.fontName(), row.englishName(),
                                                                   juce::translate(row.germanName()),
                                                                   row.serviceCode());
        // Upper bound: an equal name goes after the ones already placed.
        int low = 0, high = entries.size();
        while (low < high)
        {
            int middle = (low + high) / 2;
            if (polyglade::compareUtf16(entry->displayName, entries[middle]->displayName) < 0)
                high = middle;
            else
                low = middle + 1;
        }
        entries.insert(low, entry);
    }

    const auto& automatic = polyglade::automaticRow();
    // Inserted after sorting, so the automatic entry sits at position 0 whatever its name.
    entries.insert(0, new CGoogleLangContainer(automatic.fontName(), automatic.englishName(),
                                               juce::translate(automatic.germanName()), automatic.serviceCode()));
    applyFontOverrides();
}

void CGoogleLangCatalog::applyFontOverrides()
{
    // Starts at 1 to skip the automatic entry. Writing the value back creates the key with the
    // table's font when it was absent.
    for (int i = 1; i < entries.size(); ++i)
    {
        auto* entry = entries[i].get();
        const auto key = "Font_" + entry->englishName;
        entry->fontName = settings.getValue(key, entry->fontName);
        settings.setValue(key, entry->fontName);
    }
}

juce::String CGoogleLangCatalog::codeAt(int position) const
{
    return isPosition(position) ? entries[position]->serviceCode : juce::String();
}

int CGoogleLangCatalog::automaticIndex() const
{
    // Returns the first entry whose service code is empty.
    return findCode({});
}

int CGoogleLangCatalog::indexOfKnownCode(const juce::String& code) const
{
    auto position = findCode(code);
    // Only a debug assertion; release builds return -1 for an absent code.
    jassert(position >= 0);
    return position;
}

int CGoogleLangCatalog::findCode(const juce::String& code) const
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i]->serviceCode == code)
            return i;
    return -1;
}

int CGoogleLangCatalog::indexForLanguageName(const juce::String& englishName) const
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i]->englishName.equalsIgnoreCase(englishName))
            return i;
    // If English itself were missing, this would give -1.
    return indexOfKnownCode("en");
}

int CGoogleLangCatalog::indexOfDisplayName(const juce::String& displayName) const
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i]->displayName == displayName)
            return i;
    return -1;
}

juce::String CGoogleLangCatalog::targetFont() const
{
    // Reads the owner's current target position at call time. An out-of-range position gives an
    // empty font.
    return isPosition(targetLanguage) ? entries[targetLanguage]->fontName : juce::String();
}

bool CGoogleLangCatalog::isTargetRightToLeft() const
{
    return isPosition(targetLanguage) && polyglade::isRightToLeftLanguageName(entries[targetLanguage]->englishName);
}

int CGoogleLangCatalog::sourcePositionFor(const juce::String& storedCode) const
{
    auto position = findCode(storedCode);
    return isPosition(position) ? position : automaticIndex();
}

int CGoogleLangCatalog::targetPositionFor(const juce::String& storedCode) const
{
    auto position = findCode(storedCode);
    // The lower bound of 1 excludes the automatic entry, so a stored empty code falls back to
    // English.
    return position >= 1 && position < entries.size() ? position : indexOfKnownCode("en");
}

juce::String CGoogleLangCatalog::defaultTargetCodeFor(const juce::String& interfaceLanguage) const
{
    // An unknown interface language resolves through indexForLanguageName to English's code.
    return codeAt(indexForLanguageName(interfaceLanguage));
}
