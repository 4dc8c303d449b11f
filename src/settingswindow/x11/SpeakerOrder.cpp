/*
 * Supplies the Linux collation through ICU: the locale name is turned into ICU's underscore form
 * and a collator is opened for it. Every copy of the returned comparer shares the collator, which
 * ucol_close frees when the last copy goes.
 */
#include "settingswindow/SpeakerOrder.h"
#include <memory>
#include <unicode/ucol.h>

namespace polyglade::detail
{
TextCollation platformCollation(const juce::String& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::shared_ptr<UCollator> collator(ucol_open(locale.replace("-", "_").toRawUTF8(), &status), ucol_close);
    if (U_FAILURE(status) || collator == nullptr)
        return {};

    return [collator](const juce::String& a, const juce::String& b)
    {
        const auto ua = a.toUTF16();
        const auto ub = b.toUTF16();
        const auto result = ucol_strcoll(collator.get(), reinterpret_cast<const UChar*>(ua.getAddress()), -1,
                                         reinterpret_cast<const UChar*>(ub.getAddress()), -1);
        return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
    };
}
}
