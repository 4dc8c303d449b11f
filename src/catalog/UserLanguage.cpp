#include "catalog/UserLanguage.h"
#include <map>
#include <string>

namespace polyglade
{
namespace
{
// ISO 639 codes to Windows primary language ids (the low 10 bits of a LANGID). Every language
// of the table is here, plus languages whose Windows id another row shares, so that the
// choice comes out as on Windows: Bosnian shares Croatian's id, Yi carries the id the
// table gives Yiddish, and all Chinese locales share one id.
const std::map<std::string, int>& windowsPrimaryIds()
{
    static const std::map<std::string, int> ids {
        { "af", 0x36 }, { "sq", 0x1C }, { "ar", 0x01 }, { "be", 0x23 }, { "bg", 0x02 }, { "ca", 0x03 },
        { "zh", 0x04 }, { "hr", 0x1A }, { "bs", 0x1A }, { "sr", 0x1A }, { "sh", 0x1A }, { "cs", 0x05 },
        { "da", 0x06 }, { "nl", 0x13 }, { "en", 0x09 }, { "et", 0x25 }, { "fil", 0x64 }, { "tl", 0x64 },
        { "fi", 0x0B }, { "fr", 0x0C }, { "gl", 0x56 }, { "de", 0x07 }, { "el", 0x08 }, { "he", 0x0D },
        { "iw", 0x0D }, { "hi", 0x39 }, { "hu", 0x0E }, { "is", 0x0F }, { "id", 0x21 }, { "in", 0x21 },
        { "ga", 0x3C }, { "it", 0x10 }, { "ja", 0x11 }, { "ko", 0x12 }, { "lv", 0x26 }, { "lt", 0x27 },
        { "mk", 0x2F }, { "ms", 0x3E }, { "mt", 0x3A }, { "no", 0x14 }, { "nb", 0x14 }, { "nn", 0x14 },
        { "fa", 0x29 }, { "pl", 0x15 }, { "pt", 0x16 }, { "ro", 0x18 }, { "mo", 0x18 }, { "ru", 0x19 },
        { "sk", 0x1B }, { "sl", 0x24 }, { "es", 0x0A }, { "sw", 0x41 }, { "sv", 0x1D }, { "th", 0x1E },
        { "tr", 0x1F }, { "uk", 0x22 }, { "vi", 0x2A }, { "cy", 0x52 }, { "yi", 0x3D }, { "ji", 0x3D },
        { "ii", 0x78 }, { "ur", 0x20 },
    };
    return ids;
}

juce::String languagePart(const juce::String& locale)
{
    // language[_territory][.codeset][@modifier]; some systems write "de-DE".
    return locale.trim().upToFirstOccurrenceOf("_", false, false)
        .upToFirstOccurrenceOf("-", false, false)
        .upToFirstOccurrenceOf(".", false, false)
        .upToFirstOccurrenceOf("@", false, false)
        .toLowerCase();
}

bool isUsableLocale(const juce::String& locale)
{
    auto language = languagePart(locale);
    return language.isNotEmpty() && language != "c" && language != "posix";
}
}

int primaryLanguageIdForLocale(const juce::String& locale)
{
    if (! isUsableLocale(locale))
        return 0;

    const auto& ids = windowsPrimaryIds();
    auto found = ids.find(languagePart(locale).toStdString());
    return found != ids.end() ? found->second : 0;
}

juce::String messagesLocaleFrom(const std::function<juce::String(const char* name)>& variable)
{
    auto language = variable("LANGUAGE").upToFirstOccurrenceOf(":", false, false);
    if (isUsableLocale(language))
        return language.trim();

    for (auto* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
    {
        auto value = variable(name);
        if (isUsableLocale(value))
            return value.trim();
    }
    return {};
}
}
