#include "catalog/UserLanguage.h"
#include <cstdlib>

namespace polyglade
{
int userInterfaceLanguagePrimaryId()
{
    return primaryLanguageIdForLocale(messagesLocaleFrom([](const char* name) {
        auto* value = std::getenv(name);
        return value != nullptr ? juce::String::fromUTF8(value) : juce::String();
    }));
}
}
