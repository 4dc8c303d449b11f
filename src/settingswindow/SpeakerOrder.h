#pragma once
#include <functional>
#include <juce_core/juce_core.h>

namespace polyglade
{
// Compares two texts as a dictionary of the language would order them: negative, 0 or
// positive.
using TextCollation = std::function<int(const juce::String&, const juce::String&)>;

// The collation of a language (English name as in the language table), from the
// platform (ICU on Linux, the system's linguistic comparison on Windows); the plain
// order of UTF-16 code units when the platform has none for it.
TextCollation collationFor(const juce::String& englishName);

// The locale name the platform collation is asked for ("de", "zh-TW", "he", ...).
juce::String collationLocaleFor(const juce::String& englishName);

// The order in which a list shows `names` to a speaker of the interface language: the
// indexes into `names`, sorted by the language's collation. Equal names keep their order.
juce::Array<int> speakerOrder(const juce::StringArray& names, const juce::String& interfaceLanguage);

namespace detail
{
// The platform's collation for a locale name, or an empty function.
TextCollation platformCollation(const juce::String& locale);
}
}
