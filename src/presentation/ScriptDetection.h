#pragma once
#include <juce_core/juce_core.h>

namespace polyglade
{
// The writing systems the language table needs, each with fonts chosen to draw it.
enum class Script
{
    latin, // also Greek and Cyrillic
    arabic, // Arabic and Persian
    hebrew, // Hebrew and Yiddish
    devanagari,
    thai,
    simplifiedChinese,
    traditionalChinese,
    japanese,
    korean
};

// The script a language (English name, as in the language table) is written in; unknown
// names count as Latin.
Script scriptOfLanguage(const juce::String& englishName);

// The script a single character belongs to, judged by its Unicode block; `context` decides
// for characters several scripts share (Chinese characters, CJK punctuation). Characters of
// no particular script (digits, Latin, punctuation, symbols) give Script::latin.
Script scriptOfCharacter(juce::juce_wchar c, Script context);

// Letters a typeface must hold to write the language: its alphabet with the letters special
// to it; for Arabic and Persian also the presentation forms that the visual-order conversion
// produces.
juce::String sampleCharactersFor(const juce::String& englishName);

// The representative language (English name) of a script, for scripts reached through a
// text's characters.
const char* languageOfScript(Script script);
}
