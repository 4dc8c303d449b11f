/*
 * Sorts list entries for speakers of the interface language. The language's English name is looked
 * up in the language table, and its service code becomes a locale name. The platform collation for
 * that locale then orders the indexes of the names.
 */
#include "settingswindow/SpeakerOrder.h"
#include "catalog/LanguageTable.h"
#include "catalog/Utf16Order.h"
#include <algorithm>
#include <vector>

namespace polyglade
{
juce::String collationLocaleFor(const juce::String& englishName)
{
    const auto* rows = languageTable();
    for (int i = 0; i < languageRowCount(); ++i)
    {
        if (rows[i].englishName() != englishName)
            continue;
        // The service's codes where they differ from locale names.
        const auto code = rows[i].serviceCode();
        if (code == "iw")
            return "he";
        if (code == "tl")
            return "fil";
        if (code == "no")
            return "nb";
        return code;
    }
    // An English name that is not in the table falls back to English collation.
    return "en";
}

TextCollation collationFor(const juce::String& englishName)
{
    if (auto collation = detail::platformCollation(collationLocaleFor(englishName)))
        return collation;
    return [](const juce::String& a, const juce::String& b) { return compareUtf16(a, b); };
}

juce::Array<int> speakerOrder(const juce::StringArray& names, const juce::String& interfaceLanguage)
{
    const auto compare = collationFor(interfaceLanguage);
    std::vector<int> order((size_t) names.size());
    for (int i = 0; i < names.size(); ++i)
        order[(size_t) i] = i;
    // The sort is stable, so names that compare equal keep their input order: names {"b", "a",
    // "b"} give indexes 1, 0, 2.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compare(names[a], names[b]) < 0; });

    juce::Array<int> result;
    for (auto i : order)
        result.add(i);
    return result;
}
}
