// A dictionary page as the service sends it, cut into the numbered entry list.
#include "FuzzText.h"
#include "translation/ServiceRequests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto page = polyglade::fuzz::answerText(data, size);
    const auto list = polyglade::parseDictionaryPage(page);
    if (!polyglade::fuzz::holdsOnlyScalarValues(list))
        __builtin_trap();
    // "1. entry\r\n2. entry\r\n...": at most one entry per entry marker of the page, each
    // line within the list's 256 characters. (An entry may hold a line break of its own.)
    if (list.isEmpty())
        return 0;
    if (!list.startsWith("1. ") || !list.endsWith("\r\n"))
        __builtin_trap();
    int markers = 0;
    for (int at = page.indexOf("\"dct-tt\">"); at >= 0; at = page.indexOf(at + 1, "\"dct-tt\">"))
        ++markers;
    if (list.length() > markers * 255)
        __builtin_trap();
    return 0;
}
