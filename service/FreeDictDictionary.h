#pragma once
#include "DictzipFile.h"
#include "MappedFile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace polyglade
{
// One dictd-format dictionary as FreeDict ships it: a sorted text index
// (headword TAB offset TAB length, numbers in dictd's base64) and the entries in a
// dictzip file. Lookups need no dict server. Thread-safe after open.
class FreeDictDictionary
{
public:
    // False when either file is missing or the data file is not dictzip.
    bool open(const std::string& indexPath, const std::string& dataPath);

    // The raw entry texts filed under the headword (already normalised).
    std::vector<std::string> entries(std::string_view normalisedHeadword);

    // The senses of every entry under word, one text per sense, duplicates dropped.
    std::vector<std::string> senses(std::string_view word, size_t limit = 40);

    // dictd's key form: lower case, letters, digits and spaces only. Runs of white space
    // become one space and the ends are trimmed, so "  Haus, " and "haus" meet.
    static std::string normaliseHeadword(std::string_view word);

    // dictd's base64 number ("A".."Z" "a".."z" "0".."9" "+" "/", big-endian); nothing when a
    // character is outside the alphabet or the value overflows.
    static std::optional<uint64_t> decodeNumber(std::string_view digits);

    // The senses of one entry: the first translation line, later translation lines only
    // when numbered; pronunciations, examples, synonyms, notes, cross references and the
    // source-language glosses some dictionaries add are left out. Grammar tags are dropped
    // except the gender, written as {m}, {f} or {n}.
    static std::vector<std::string> extractSenses(std::string_view entry);

private:
    MappedFile index;
    DictzipFile data;
};
}
