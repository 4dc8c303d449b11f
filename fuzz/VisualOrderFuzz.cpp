// Text in visual order for right-to-left display. The input is UTF-16 as the Windows
// clipboard gives it, unpaired surrogates and all, in a block that need not end with a
// zero, read as the clipboard reader reads it.
#include "FuzzText.h"
#include "presentation/RightToLeftText.h"
#include "translation/CodePoints.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const polyglade::fuzz::SystemFribidi fribidi;

    // Exactly the units of the input: a unit read past them is a heap overflow.
    std::vector<char16_t> units(size / 2);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = (char16_t) (data[2 * i] | (data[2 * i + 1] << 8));
    const auto logical = polyglade::textFromUtf16(units.data(), units.size());
    if (!polyglade::fuzz::holdsOnlyScalarValues(logical) || (size_t) logical.length() > units.size())
        __builtin_trap();

    const auto visual = polyglade::toVisualOrder(logical);
    if (visual.length() > logical.length() || !polyglade::fuzz::holdsOnlyScalarValues(visual))
        __builtin_trap();
    const auto display = polyglade::reorderSentencesForDisplay(visual);
    if (display.length() != visual.length())
        __builtin_trap();
    return 0;
}
