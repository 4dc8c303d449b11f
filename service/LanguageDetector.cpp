#include "LanguageDetector.h"

#include "LanguageCodes.h"

#include <cstdio> // CLD2's header uses it without including it
#include <cld2/public/compact_lang_det.h>
#include <cld2/public/encodings.h>

namespace polyglade
{
namespace
{
struct Cld2Answer
{
    CLD2::Language language = CLD2::UNKNOWN_LANGUAGE;
    int percent = 0;
    bool reliable = false;
};

Cld2Answer runCld2(std::string_view text, int flags)
{
    CLD2::CLDHints hints = {nullptr, nullptr, CLD2::UNKNOWN_ENCODING, CLD2::UNKNOWN_LANGUAGE};
    CLD2::Language language3[3];
    int percent3[3];
    double scores3[3];
    int textBytes = 0;
    Cld2Answer answer;
    answer.language = CLD2::ExtDetectLanguageSummary(
        text.data(), static_cast<int>(text.size()), true, &hints, flags, language3, percent3,
        scores3, nullptr, &textBytes, &answer.reliable);
    answer.percent = percent3[0];
    return answer;
}
}

LanguageDetector::Result LanguageDetector::detect(std::string_view text)
{
    Result result;
    // The best-effort flag reports every answer as reliable, so reliability comes from the
    // plain call and the best-effort call only fills in a language where it knows none.
    Cld2Answer answer = runCld2(text, 0);
    result.isReliable = answer.reliable;
    if (answer.language == CLD2::UNKNOWN_LANGUAGE)
    {
        answer = runCld2(text, CLD2::kCLDFlagBestEffort);
        result.isReliable = false;
    }
    result.language = catalogCodeFromCld2(CLD2::LanguageCode(answer.language));
    if (result.language.empty())
        result.isReliable = false;
    else
        result.confidence = answer.percent / 100.0;
    return result;
}
}
