#include "CharacterClasses.h"

#include <windows.h>

// The C library's wide-character functions map only ASCII in its default locale; the
// system's own tables know all of Unicode's basic plane. Characters beyond it pass as
// letters, unchanged.
namespace polyglade::CharacterClasses
{
namespace
{
WORD typeOf(char32_t c)
{
    if (c > 0xFFFF)
        return C1_ALPHA;
    const wchar_t unit = static_cast<wchar_t>(c);
    WORD type = 0;
    if (!GetStringTypeW(CT_CTYPE1, &unit, 1, &type))
        return 0;
    return type;
}
}

bool isSpace(char32_t c)
{
    return (typeOf(c) & C1_SPACE) != 0;
}

bool isLetterOrDigit(char32_t c)
{
    return (typeOf(c) & (C1_ALPHA | C1_DIGIT)) != 0;
}

char32_t toLower(char32_t c)
{
    if (c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF))
        return c;
    wchar_t unit = static_cast<wchar_t>(c);
    if (LCMapStringW(LOCALE_INVARIANT, LCMAP_LOWERCASE, &unit, 1, &unit, 1) != 1)
        return c;
    return unit;
}
}
