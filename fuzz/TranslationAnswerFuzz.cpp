// A translation answer as the service sends it, read the way the bubble shows it, and the
// unescaping of translated text on its own.
#include "FuzzText.h"
#include "translation/ServiceRequests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto answer = polyglade::fuzz::answerText(data, size);
    (void) polyglade::isTranslationAnswer(answer);
    (void) polyglade::detectedSourceLanguageOf(answer);
    (void) polyglade::failureDetailOf(answer);

    const auto value = polyglade::translatedTextValue(answer);
    if (value.length() > answer.length())
        __builtin_trap();
    for (const auto& shown : { polyglade::translationOf(answer), polyglade::unescapeTranslation(answer),
                               polyglade::decodeHtmlEntities(answer) })
    {
        // Unescaping only ever shortens, and never makes a surrogate or a code point
        // beyond Unicode out of an escape.
        if (shown.length() > answer.length() || !polyglade::fuzz::holdsOnlyScalarValues(shown))
            __builtin_trap();
    }
    return 0;
}
