#pragma once
#include <functional>
#include <juce_core/juce_core.h>

namespace polyglade
{
// The Windows primary language id of the user's interface language. Windows: the low 10 bits
// of the user's default UI language. Linux: the locale named by the environment, mapped to
// the id Windows would give for it; 0 when it names no language we know.
int userInterfaceLanguagePrimaryId();

// The Windows primary language id for a POSIX locale name such as "de_DE.UTF-8",
// "sr_RS@latin" or "zh_TW"; 0 (LANG_NEUTRAL) for "C", "POSIX", empty or unknown languages.
int primaryLanguageIdForLocale(const juce::String& locale);

// The locale that decides the language of messages: the first usable value of LANGUAGE
// (its first entry), LC_ALL, LC_MESSAGES and LANG, skipping empty ones and "C"/"POSIX".
// `variable` reads an environment variable (empty when unset).
juce::String messagesLocaleFrom(const std::function<juce::String(const char* name)>& variable);
}
