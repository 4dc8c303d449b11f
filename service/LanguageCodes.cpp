/*
 * Maps the language codes of CLD2 and of ISO 639 data files onto the catalog's spelling through
 * one alias table, and gives English names for catalog codes. alias() is the shared lookup:
 * catalogCodeFromIso() then keeps only codes found in catalogCodes(), while catalogCodeFromCld2()
 * passes codes the catalog lacks through unchanged. Every lookup is a linear scan of a small
 * constant table.
 */
#include "LanguageCodes.h"

#include <algorithm>
#include <utility>

namespace polyglade
{
namespace
{
// Codes that differ between the standards the engines use and the catalog's own spelling.
constexpr std::pair<std::string_view, std::string_view> aliases[] = {
    {"he", "iw"},      {"zh", "zh-CN"},  {"zh-Hans", "zh-CN"}, {"zh-Hant", "zh-TW"},
    {"nb", "no"},      {"nn", "no"},     {"fil", "tl"},
    {"afr", "af"},     {"sqi", "sq"},    {"alb", "sq"},        {"ara", "ar"},
    {"bel", "be"},     {"bul", "bg"},    {"cat", "ca"},        {"zho", "zh-CN"},
    {"chi", "zh-CN"},  {"hrv", "hr"},    {"ces", "cs"},        {"cze", "cs"},
    {"dan", "da"},     {"nld", "nl"},    {"dut", "nl"},        {"eng", "en"},
    {"est", "et"},     {"tgl", "tl"},    {"fin", "fi"},        {"fra", "fr"},
    {"fre", "fr"},     {"glg", "gl"},    {"deu", "de"},        {"ger", "de"},
    {"ell", "el"},     {"gre", "el"},    {"heb", "iw"},        {"hin", "hi"},
    {"hun", "hu"},     {"isl", "is"},    {"ice", "is"},        {"ind", "id"},
    {"gle", "ga"},     {"ita", "it"},    {"jpn", "ja"},        {"kor", "ko"},
    {"lav", "lv"},     {"lit", "lt"},    {"mkd", "mk"},        {"mac", "mk"},
    {"msa", "ms"},     {"may", "ms"},    {"zlm", "ms"},        {"mlt", "mt"},
    {"nor", "no"},     {"nob", "no"},    {"nno", "no"},        {"fas", "fa"},
    {"per", "fa"},     {"pol", "pl"},    {"por", "pt"},        {"ron", "ro"},
    {"rum", "ro"},     {"rus", "ru"},    {"srp", "sr"},        {"slk", "sk"},
    {"slo", "sk"},     {"slv", "sl"},    {"spa", "es"},        {"swa", "sw"},
    {"swe", "sv"},     {"tha", "th"},    {"tur", "tr"},        {"ukr", "uk"},
    {"vie", "vi"},     {"cym", "cy"},    {"wel", "cy"},        {"yid", "yi"},
};

// Returns the target of the first matching entry, or code itself when it is no alias, so catalog
// codes such as "de" pass through. Example: "nob" gives "no", "he" gives "iw".
std::string_view alias(std::string_view code)
{
    for (const auto& [from, to] : aliases)
        if (from == code)
            return to;
    return code;
}
}

const std::vector<std::string>& catalogCodes()
{
    // The function-local static is built once, on the first call; callers receive the codes in
    // this order.
    static const std::vector<std::string> codes = {
        "af", "sq", "ar", "be", "bg", "ca", "zh-CN", "zh-TW", "hr", "cs", "da", "nl", "en",
        "et", "tl", "fi", "fr", "gl", "de", "el", "iw", "hi", "hu", "is", "id", "ga", "it",
        "ja", "ko", "lv", "lt", "mk", "ms", "mt", "no", "fa", "pl", "pt", "ro", "ru", "sr",
        "sk", "sl", "es", "sw", "sv", "th", "tr", "uk", "vi", "cy", "yi"};
    return codes;
}

bool isCatalogCode(std::string_view code)
{
    const auto& codes = catalogCodes();
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

std::string catalogCodeFromCld2(std::string_view cld2Code)
{
    // "un", "xxx" and the empty code give "", so callers can test for no language; any other code
    // only passes through alias(), so "bs" comes back as "bs".
    if (cld2Code.empty() || cld2Code == "un" || cld2Code == "xxx")
        return {};
    return std::string(alias(cld2Code));
}

std::string englishLanguageName(std::string_view code)
{
    static constexpr std::pair<std::string_view, std::string_view> names[] = {
        {"af", "Afrikaans"}, {"sq", "Albanian"}, {"ar", "Arabic"}, {"be", "Belarusian"},
        {"bg", "Bulgarian"}, {"ca", "Catalan"}, {"zh-CN", "Simplified Chinese"},
        {"zh-TW", "Chinese Traditional"}, {"hr", "Croatian"}, {"cs", "Czech"}, {"da", "Danish"},
        {"nl", "Dutch"}, {"en", "English"}, {"et", "Estonian"}, {"tl", "Filipino"}, {"fi", "Finnish"},
        {"fr", "French"}, {"gl", "Galician"}, {"de", "German"}, {"el", "Greek"}, {"iw", "Hebrew"},
        {"hi", "Hindi"}, {"hu", "Hungarian"}, {"is", "Icelandic"}, {"id", "Indonesian"}, {"ga", "Irish"},
        {"it", "Italian"}, {"ja", "Japanese"}, {"ko", "Korean"}, {"lv", "Latvian"}, {"lt", "Lithuanian"},
        {"mk", "Macedonian"}, {"ms", "Malay"}, {"mt", "Maltese"}, {"no", "Norwegian"}, {"fa", "Persian"},
        {"pl", "Polish"}, {"pt", "Portuguese"}, {"ro", "Romanian"}, {"ru", "Russian"}, {"sr", "Serbian"},
        {"sk", "Slovak"}, {"sl", "Slovenian"}, {"es", "Spanish"}, {"sw", "Kiswahili"}, {"sv", "Swedish"},
        {"th", "Thai"}, {"tr", "Turkish"}, {"uk", "Ukrainian"}, {"vi", "Vietnamese"}, {"cy", "Welsh"},
        {"yi", "Yiddish"},
    };
    // An unlisted code, catalog or not, is returned as its own name, so "xx" gives "xx".
    for (const auto& [catalog, name] : names)
        if (catalog == code)
            return std::string(name);
    return std::string(code);
}

std::string catalogCodeFromIso(std::string_view isoCode)
{
    // Example: "deu" aliases to "de", a catalog code, and is kept; "bos" is no alias and not in
    // the catalog, so it gives "". A catalog code given directly, such as "zh-TW", is returned as
    // is.
    const auto code = alias(isoCode);
    return isCatalogCode(code) ? std::string(code) : std::string();
}
}
