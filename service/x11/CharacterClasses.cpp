/*
 * Classifies and lowercases code points with the C library's wide-character functions under a
 * single locale. That locale is created once, on first use, with a UTF-8 ctype, and falls back to
 * the plain C ctype.
 */
#include "CharacterClasses.h"

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace polyglade::CharacterClasses
{
namespace
{
// Whatever the service's own locale is.
locale_t utf8Locale()
{
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l != static_cast<locale_t>(nullptr) ? l : newlocale(LC_CTYPE_MASK, "C", nullptr);
    }();
    return locale;
}
}

bool isSpace(char32_t c)
{
    return iswspace_l(static_cast<wint_t>(c), utf8Locale());
}

bool isLetterOrDigit(char32_t c)
{
    return iswalnum_l(static_cast<wint_t>(c), utf8Locale());
}

char32_t toLower(char32_t c)
{
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8Locale()));
}
}
