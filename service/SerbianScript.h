#pragma once
#include <string>
#include <string_view>

namespace polyglade
{
// Serbian is written in Cyrillic and in Latin letters, one letter for one letter (three
// Latin digraphs: lj, nj, dž). The engines read and write the Latin form; a Serbian reader
// of this program expects Cyrillic.
class SerbianScript
{
public:
    // Serbian Cyrillic letters become Latin ones; everything else stays. Valid UTF-8 in and out.
    static std::string toLatin(std::string_view text);
    // Serbian Latin letters and digraphs become Cyrillic ones; letters that Serbian does not
    // use (q, w, x, y) and everything else stay.
    static std::string toCyrillic(std::string_view text);
};
}
