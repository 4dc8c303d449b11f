/*
 * Supplies the Windows collation: a locale name that the system accepts yields a comparer that
 * calls CompareStringEx with linguistic, case-blind comparison.
 */
#include "settingswindow/SpeakerOrder.h"
#include <windows.h>

namespace polyglade::detail
{
TextCollation platformCollation(const juce::String& locale)
{
    const auto name = locale.toWideCharPointer();
    if (!IsValidLocaleName(name))
        return {};

    // Copied so the returned comparer owns its locale name; the pointer into the caller's String
    // is not kept past this call.
    const std::wstring localeName(name);
    return [localeName](const juce::String& a, const juce::String& b)
    {
        const int result = CompareStringEx(localeName.c_str(), LINGUISTIC_IGNORECASE, a.toWideCharPointer(), -1,
                                           b.toWideCharPointer(), -1, nullptr, nullptr, 0);
        return result == CSTR_LESS_THAN ? -1 : (result == CSTR_GREATER_THAN ? 1 : 0);
    };
}
}
