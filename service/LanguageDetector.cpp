#include "LanguageDetector.h"

#include "LanguageCodes.h"
#include "Utf8.h"

#include <cstdio> // CLD2's header uses it without including it
#include <cld2/public/compact_lang_det.h>
#include <cld2/public/encodings.h>

#include <algorithm>
#include <cctype>

namespace polyglade
{
namespace
{
struct Cld2Answer
{
    CLD2::Language language3[3] = {CLD2::UNKNOWN_LANGUAGE, CLD2::UNKNOWN_LANGUAGE, CLD2::UNKNOWN_LANGUAGE};
    int percent3[3] = {0, 0, 0};
    double scores3[3] = {0, 0, 0}; // evidence per kilobyte of text
    bool reliable = false;
};

Cld2Answer runCld2(std::string_view text, int flags, const std::string& contentHint = {},
                   const char* topLevelDomain = nullptr, CLD2::Language languageHint = CLD2::UNKNOWN_LANGUAGE)
{
    CLD2::CLDHints hints = {contentHint.empty() ? nullptr : contentHint.c_str(), topLevelDomain,
                            CLD2::UNKNOWN_ENCODING, languageHint};
    int textBytes = 0;
    Cld2Answer answer;
    CLD2::ExtDetectLanguageSummary(text.data(), static_cast<int>(text.size()), true, &hints, flags,
                                   answer.language3, answer.percent3, answer.scores3, nullptr, &textBytes,
                                   &answer.reliable);
    return answer;
}

// CLD2's spelling of a catalog code, for hints.
std::string cld2Code(const std::string& catalogCode)
{
    if (catalogCode == "iw")
        return "he";
    if (catalogCode == "zh-CN")
        return "zh";
    if (catalogCode == "zh-TW")
        return "zh-Hant";
    return catalogCode;
}

// The catalog language CLD2 means: its own codes, and languages the catalog has no entry
// for that are written as one of its languages (Bosnian as Croatian, Nynorsk as Norwegian).
std::string catalogLanguage(CLD2::Language language)
{
    const std::string code = catalogCodeFromCld2(CLD2::LanguageCode(language));
    if (code == "bs")
        return "hr";
    return isCatalogCode(code) ? code : std::string();
}

// The first catalog language among CLD2's three, and its place.
std::string firstCatalogLanguage(const Cld2Answer& answer, int& place)
{
    for (int i = 0; i < 3; ++i)
    {
        const auto code = catalogLanguage(answer.language3[i]);
        if (!code.empty())
        {
            place = i;
            return code;
        }
    }
    return {};
}

const LanguageDetector::Relatives* relativesOf(const std::string& language)
{
    for (const auto& entry : LanguageDetector::closeLanguages())
        if (entry.language == language)
            return &entry;
    return nullptr;
}

// A country domain where the language is spoken: CLD2 favours a language a little for a
// page from such a domain, which measures how far ahead the winner is.
const char* topLevelDomain(const std::string& code)
{
    static const std::pair<std::string_view, const char*> domains[] = {
        {"hr", "hr"}, {"sr", "rs"}, {"sl", "si"}, {"mk", "mk"}, {"bg", "bg"}, {"ru", "ru"}, {"uk", "ua"},
        {"be", "by"}, {"gl", "gal"}, {"pt", "pt"}, {"es", "es"}, {"ca", "cat"}, {"ms", "my"}, {"id", "id"},
        {"da", "dk"}, {"no", "no"}, {"sv", "se"}, {"cs", "cz"}, {"sk", "sk"}, {"af", "za"}, {"nl", "nl"},
    };
    for (const auto& [language, domain] : domains)
        if (code == language)
            return domain;
    return nullptr;
}

constexpr double minimumEnglishScore = 700;

// Danish and Norwegian (Bokmål) share most words, and CLD2 takes most short Danish for
// Norwegian however much Danish is favoured; a few frequent words are spelt differently.
// Positive: Danish spellings, negative: Norwegian ones.
int danishOverNorwegian(std::string_view text)
{
    static const std::string_view danish[] = {"af", "mig", "dig", "sig", "efter", "hvad", "nu", "blev", "bliver",
                                              "gør", "noget", "nogle", "ud", "op", "mere", "endnu", "åbne",
                                              "åbnes", "åbnet", "kopiér", "vælg", "fejl", "spørgsmål"};
    static const std::string_view norwegian[] = {"av", "meg", "deg", "seg", "etter", "hva", "nå", "ble", "blir",
                                                 "gjør", "noe", "noen", "ut", "opp", "mer", "ennå", "åpne",
                                                 "åpnes", "åpnet", "kopier", "velg", "feil", "spørsmål"};
    int balance = 0;
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = at;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) >= 0x80 || std::isalpha(static_cast<unsigned char>(text[end]))))
            ++end;
        if (end > at)
        {
            std::string word(text.substr(at, end - at));
            for (auto& c : word)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (auto w : danish)
                balance += w == word;
            for (auto w : norwegian)
                balance -= w == word;
        }
        at = end + 1;
    }
    return balance;
}

// The catalog language a text must be in when its letters are of a script that only one
// catalog language writes (Greek, Hebrew, Hangul, kana, Thai, Devanagari); "" otherwise.
std::string languageOfScript(const std::u32string& text)
{
    auto in = [](char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; };
    int hebrew = 0, yiddish = 0, greek = 0, hangul = 0, kana = 0, thai = 0, devanagari = 0, other = 0;
    for (char32_t c : text)
    {
        if (in(c, 0x05F0, 0x05F2) || c == 0x05BF || c == 0xFB1F || in(c, 0xFB2E, 0xFB2F) || c == 0xFB4C)
            ++yiddish; // double vav and yod, rafe, pointed alef: Yiddish spelling
        else if (in(c, 0x0591, 0x05F4))
            ++hebrew;
        else if (in(c, 0x0370, 0x03FF) || in(c, 0x1F00, 0x1FFF))
            ++greek;
        else if (in(c, 0xAC00, 0xD7AF) || in(c, 0x1100, 0x11FF) || in(c, 0x3130, 0x318F))
            ++hangul;
        else if (in(c, 0x3040, 0x30FF))
            ++kana;
        else if (in(c, 0x0E00, 0x0E7F))
            ++thai;
        else if (in(c, 0x0900, 0x097F))
            ++devanagari;
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || in(c, 0x00C0, 0x052F) || in(c, 0x0600, 0x06FF) ||
                 in(c, 0x4E00, 0x9FFF))
            ++other;
    }
    const int scripts = (hebrew + yiddish > 0) + (greek > 0) + (hangul > 0) + (thai > 0) + (devanagari > 0);
    // A few Latin letters (a product name) do not change the script of a sentence; kana
    // with Han characters is Japanese.
    const int letters = hebrew + yiddish + greek + hangul + kana + thai + devanagari;
    if (kana > 0 && hebrew + yiddish + greek + hangul + thai + devanagari == 0)
        return kana * 10 >= (kana + other) ? "ja" : "";
    if (scripts != 1 || letters < 2 * other)
        return {};
    if (hebrew + yiddish > 0)
        return yiddish > 0 ? "yi" : "iw";
    if (greek > 0)
        return "el";
    if (hangul > 0)
        return "ko";
    if (thai > 0)
        return "th";
    return "hi";
}

bool contains(const std::u32string& text, std::u32string_view letters)
{
    return text.find_first_of(letters.data(), 0, letters.size()) != std::u32string::npos;
}

// Letters that only some Cyrillic languages write settle what statistics on a few words
// cannot: ѓ ќ ѕ are Macedonian, ђ ћ Serbian, ј љ њ џ either, ъ Bulgarian or Russian, ы э
// Russian or Belarusian, ї є ґ Ukrainian, ў Belarusian.
bool lettersAllow(const std::u32string& text, const std::string& language)
{
    const bool macedonian = contains(text, U"ѓќѕЃЌЅ");
    const bool serbian = contains(text, U"ђћЂЋ");
    const bool southSlavic = contains(text, U"јљњџЈЉЊЏ");
    const bool hardSign = contains(text, U"ъЪ");
    const bool yery = contains(text, U"ыэЫЭ");
    const bool ukrainian = contains(text, U"їєґЇЄҐ");
    const bool belarusian = contains(text, U"ўЎ");
    const bool dottedI = contains(text, U"іІ");
    const bool cyrillic = contains(text, U"абвгдежзиклмнопрстуфхцчшАБВГДЕЖЗИКЛМНОПРСТУФХЦЧШ");
    if (language == "mk")
        return !serbian && !hardSign && !yery && !ukrainian && !belarusian && !dottedI;
    if (language == "hr")
        return !cyrillic;
    if (language == "sr")
        return cyrillic && !macedonian && !hardSign && !yery && !ukrainian && !belarusian && !dottedI;
    if (language == "bg")
        return !macedonian && !serbian && !southSlavic && !yery && !ukrainian && !belarusian && !dottedI;
    if (language == "ru")
        return !macedonian && !serbian && !southSlavic && !ukrainian && !belarusian && !dottedI;
    if (language == "uk")
        return !macedonian && !serbian && !southSlavic && !hardSign && !yery && !belarusian;
    if (language == "be")
        return !macedonian && !serbian && !southSlavic && !hardSign && !ukrainian;
    return true;
}
}

const std::vector<LanguageDetector::Relatives>& LanguageDetector::closeLanguages()
{
    // Spanish and Portuguese are not tested against Galician: CLD2 knows them far better,
    // and favouring Galician overturns many right answers; a Galician answer is tested.
    static const std::vector<Relatives> relatives = {
        {"gl", {"pt", "es"}, false}, {"hr", {"sl"}, false},      {"sl", {"hr"}, false},
        {"sr", {"mk", "bg"}, false}, {"mk", {"bg", "sr"}, false}, {"bg", {"mk", "sr", "ru"}, false},
        {"ru", {"uk", "be", "bg"}, false}, {"uk", {"ru", "be"}, false}, {"be", {"ru", "uk"}, false},
        {"ms", {"id"}, false},       {"id", {"ms"}, false},
        {"da", {"no", "sv"}, true},  {"no", {"da", "sv"}, true},  {"sv", {"da", "no"}, true},
        {"cs", {"sk"}, false},       {"sk", {"cs"}, false},       {"af", {"nl"}, false}, {"nl", {"af"}, false},
    };
    return relatives;
}

LanguageDetector::Result LanguageDetector::detect(std::string_view text, const std::vector<std::string>& userLanguages)
{
    auto isUserLanguage = [&](const std::string& code) {
        return std::find(userLanguages.begin(), userLanguages.end(), code) != userLanguages.end();
    };

    Result result;
    // The best-effort flag reports every answer as reliable, so reliability comes from the
    // plain call and the best-effort call only fills in a language where it knows none.
    Cld2Answer answer = runCld2(text, 0);
    int place = 0;
    result.language = firstCatalogLanguage(answer, place);
    result.isReliable = answer.reliable && place == 0;
    if (result.language.empty())
    {
        answer = runCld2(text, CLD2::kCLDFlagBestEffort);
        result.language = firstCatalogLanguage(answer, place);
        result.isReliable = false;
    }
    if (result.language.empty())
        return {};
    result.confidence = answer.percent3[place] / 100.0;
    const double score = answer.scores3[place];

    const std::u32string letters = decodeUtf8(text);
    if (const auto byScript = languageOfScript(letters); !byScript.empty())
    {
        result.language = byScript;
        result.isReliable = true;
        return result;
    }
    // Serbo-Croatian in Latin letters is Croatian to the catalog, whose Serbian is written in
    // Cyrillic; the engines read both alike. A user who reads Serbian gets Serbian.
    if (result.language == "sr" && lettersAllow(letters, "hr"))
    {
        const bool serbianUser = isUserLanguage("sr") && !isUserLanguage("hr");
        result.language = serbianUser ? "sr" : "hr";
        result.isReliable = result.isReliable && !serbianUser;
    }
    if (const auto* relatives = relativesOf(result.language); relatives && !lettersAllow(letters, result.language))
    {
        // Statistics chose a language whose letters the text does not have: take the first
        // relative that fits, but do not call it certain.
        for (const auto& other : relatives->relatives)
            if (lettersAllow(letters, other))
            {
                result.language = other;
                break;
            }
        result.isReliable = false;
    }
    if (result.language == "no" || result.language == "da")
    {
        const int balance = danishOverNorwegian(text);
        const std::string byWords = balance > 0 ? "da" : balance < 0 ? "no" : "";
        if (!byWords.empty() && byWords != result.language)
        {
            result.language = byWords;
            result.isReliable = false;
        }
    }
    // Serbian and Macedonian share their Cyrillic letters but for ђ ћ and ѓ ќ ѕ, and CLD2
    // takes much Macedonian for Serbian: without ђ or ћ a Serbian answer stays a guess.
    if (result.language == "sr" && !contains(letters, U"ђћЂЋ"))
        result.isReliable = false;
    // With little evidence for any language CLD2 falls back to English, and calls that
    // reliable: a few Italian or Spanish words with a technical term in them read as English.
    if (result.language == "en" && score < minimumEnglishScore)
        result.isReliable = false;

    // Reliable only if no relative overtakes it when favoured a little (as for a page from
    // a country where the relative is spoken), or more for languages CLD2 tells apart
    // poorly. Relatives the letters rule out need no test. The user's own languages weigh in
    // here only: a text that could as well be in a relative the user reads is taken to be
    // in it (a Norwegian user's Norwegian is not Danish), though not called certain.
    // Favouring them everywhere would turn foreign texts into the user's languages.
    const auto* relatives = relativesOf(result.language);
    if (relatives == nullptr)
        return result;
    for (const auto& relative : relatives->relatives)
    {
        const bool users = isUserLanguage(relative);
        if (!lettersAllow(letters, relative) || (!result.isReliable && !users))
            continue;
        const auto favoured =
            relatives->strongly || users
                ? runCld2(text, 0, cld2Code(relative), nullptr, CLD2::GetLanguageFromName(cld2Code(relative).c_str()))
                : runCld2(text, 0, {}, topLevelDomain(relative));
        int ignored = 0;
        if (firstCatalogLanguage(favoured, ignored) != result.language)
        {
            result.isReliable = false;
            if (users && !isUserLanguage(result.language))
            {
                result.language = relative;
                break;
            }
        }
    }
    return result;
}
}
