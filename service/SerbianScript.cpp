/*
 * Converts Serbian text between its Latin and Cyrillic alphabets, one code point or digraph at a
 * time. convert decodes the UTF-8 input to code points, walks them left to right against the
 * letters table in either direction, and re-encodes the result. upper and isUpper handle capitals
 * for both alphabets, so the table needs only lower-case pairs. Code points that match no entry
 * are copied unchanged.
 */
#include "SerbianScript.h"

#include "Utf8.h"

#include <utility>

namespace polyglade
{
namespace
{
// Lower-case pairs; the upper-case ones are derived. Digraphs come first so that they win.
constexpr std::pair<std::u32string_view, std::u32string_view> letters[] = {
    {U"lj", U"љ"}, {U"nj", U"њ"}, {U"dž", U"џ"}, {U"a", U"а"}, {U"b", U"б"}, {U"c", U"ц"},
    {U"č", U"ч"},  {U"ć", U"ћ"},  {U"d", U"д"},  {U"đ", U"ђ"}, {U"e", U"е"}, {U"f", U"ф"},
    {U"g", U"г"},  {U"h", U"х"},  {U"i", U"и"},  {U"j", U"ј"}, {U"k", U"к"}, {U"l", U"л"},
    {U"m", U"м"},  {U"n", U"н"},  {U"o", U"о"},  {U"p", U"п"}, {U"r", U"р"}, {U"s", U"с"},
    {U"š", U"ш"},  {U"t", U"т"},  {U"u", U"у"},  {U"v", U"в"}, {U"z", U"з"}, {U"ž", U"ж"},
};

// Case folding by code-point offset: ASCII and basic Cyrillic capitals lie 32 below their small
// letters, and U+0450–U+045F (ђ, ј, љ, њ, ћ, џ and others) lie 80 above U+0400–U+040F. The Latin
// letters with diacritics are mapped one by one.
char32_t upper(char32_t c)
{
    if (c >= U'a' && c <= U'z')
        return c - 32;
    if (c >= U'а' && c <= U'я')
        return c - 32;
    if (c >= U'ѐ' && c <= U'џ')
        return c - 80;
    switch (c)
    {
        case U'č': return U'Č';
        case U'ć': return U'Ć';
        case U'đ': return U'Đ';
        case U'š': return U'Š';
        case U'ž': return U'Ž';
        default: return c;
    }
}

bool isUpper(char32_t c)
{
    return (c >= U'A' && c <= U'Z') || (c >= U'А' && c <= U'Я') || (c >= U'Ѐ' && c <= U'Џ') || c == U'Č' ||
           c == U'Ć' || c == U'Đ' || c == U'Š' || c == U'Ž';
}

std::u32string upperFirst(std::u32string_view s)
{
    std::u32string out(s);
    out[0] = upper(out[0]);
    return out;
}

std::u32string upperAll(std::u32string_view s)
{
    std::u32string out(s);
    for (auto& c : out)
        c = upper(c);
    return out;
}

// Replaces, left to right, the longest matching "from" spelling by its "to" spelling. A
// capital digraph's second letter follows its neighbours: "Lj" in "Ljubav", "LJ" in "LJUBAV".
std::string convert(std::string_view text, bool toCyrillic)
{
    const std::u32string in = decodeUtf8(text);
    std::u32string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size();)
    {
        bool matched = false;
        for (const auto& [latin, cyrillic] : letters)
        {
            const auto from = toCyrillic ? latin : cyrillic;
            const auto to = toCyrillic ? cyrillic : latin;
            // Skips entries longer than the rest of the input, so the view below never reads past
            // the end.
            if (in.size() - i < from.size())
                continue;
            const std::u32string_view here(in.data() + i, from.size());
            // Neighbour case matters only for a digraph output: "Њ" followed by "И" becomes "NJ",
            // followed by "и" it becomes "Nj". A single-letter output only takes an upper-case
            // first letter.
            const bool nextIsUpper = i + from.size() < in.size() && isUpper(in[i + from.size()]);
            const bool previousIsUpper = i > 0 && isUpper(in[i - 1]);
            // Mixed forms such as "lJ" match neither variant and fall through to single letters.
            if (here == from)
                out += to;
            else if (here == upperFirst(from) || here == upperAll(from))
                out += (nextIsUpper || previousIsUpper) && to.size() > 1 ? upperAll(to) : upperFirst(to);
            else
                continue;
            i += from.size();
            matched = true;
            break;
        }
        // No table entry matched here (a digit, punctuation, q, w, x, y, other scripts), so the
        // code point is copied as it is.
        if (!matched)
            out += in[i++];
    }
    return encodeUtf8(out);
}
}

std::string SerbianScript::toLatin(std::string_view text)
{
    return convert(text, false);
}

std::string SerbianScript::toCyrillic(std::string_view text)
{
    return convert(text, true);
}
}
