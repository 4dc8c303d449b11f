/*
 * Looks words up in a FreeDict dictionary. entries() binary-searches the memory-mapped sorted
 * index for a normalised key, decodes each matching line's base64 offset and length, and reads
 * that slice from the dictzip data. senses() normalises the word, gathers its entries, splits each
 * into senses with extractSenses(), then ranks and deduplicates them. The anonymous helpers clean
 * one sense line: they trim its edges, strip a leading "N." marker and replace angle-bracket
 * grammar tags with a gender mark. open() must succeed before any lookup, since entries() reads
 * through both files it opens.
 */
#include "FreeDictDictionary.h"
#include "CharacterClasses.h"

#include "Utf8.h"

#include <algorithm>

namespace polyglade
{
namespace
{
// Longest entry the service will inflate; real entries are a few kilobytes at most.
constexpr uint64_t maxEntryBytes = 256 * 1024;


// Drops spaces, tabs and carriage returns at both ends but not newlines, so callers split lines
// first; an all-blank view becomes empty.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// "12. text" -> true and the text after the number.
bool stripNumber(std::string_view& line)
{
    size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
        ++digits;
    // A number with nothing after it ("12") or without a dot ("12)") is no marker and leaves line
    // untouched; "12." gives true and an empty line, which extractSenses reads as a sense on the
    // next line.
    if (digits == 0 || digits >= line.size() || line[digits] != '.')
        return false;
    line = trim(line.substr(digits + 1));
    return true;
}

// "<masc, n, sg>" -> "{m}"; tags without a gender vanish.
std::string genderOf(std::string_view tag)
{
    std::string gender;
    while (!tag.empty())
    {
        // Parts are split at commas, and tag becomes empty once no comma remains, which ends the
        // loop; a later gender overwrites an earlier one, so "<m, f>" gives "{f}".
        const size_t comma = tag.find(',');
        const std::string_view part = trim(tag.substr(0, comma));
        tag = comma == std::string_view::npos ? std::string_view() : tag.substr(comma + 1);
        if (part == "masc" || part == "m")
            gender = "{m}";
        else if (part == "fem" || part == "f")
            gender = "{f}";
        else if (part == "neut")
            gender = "{n}";
    }
    return gender;
}

// Example: "<masc, n, sg>\tHaus  , " builds "{m} Haus , " (tag replaced, tab turned to a space,
// blank runs collapsed), and the trailing trim then leaves "{m} Haus".
std::string cleanSense(std::string_view line)
{
    std::string out;
    for (size_t i = 0; i < line.size(); ++i)
    {
        if (line[i] == '<')
        {
            const size_t close = line.find('>', i);
            // A '<' with no closing '>' after it is kept as an ordinary character.
            if (close != std::string_view::npos)
            {
                out += genderOf(line.substr(i + 1, close - i - 1));
                i = close;
                continue;
            }
        }
        const char c = line[i] == '\t' ? ' ' : line[i];
        // A space at the start, or right after another space, is dropped, so blank runs collapse
        // to one.
        if (c == ' ' && (out.empty() || out.back() == ' '))
            continue;
        out += c;
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == ','))
        out.pop_back();
    // A removed tag before a comma leaves "house , home".
    for (size_t pos; (pos = out.find(" ,")) != std::string::npos;)
        out.erase(pos, 1);
    return out;
}
}

bool FreeDictDictionary::open(const std::string& indexPath, const std::string& dataPath)
{
    // Short-circuits: the data file is not opened when the index fails to open.
    return index.open(indexPath) && data.open(dataPath);
}

std::string FreeDictDictionary::normaliseHeadword(std::string_view word)
{
    const std::u32string chars = decodeUtf8(word);
    std::string out;
    bool pendingSpace = false;
    for (char32_t c : chars)
    {
        if (CharacterClasses::isSpace(c))
        {
            // A space counts only after some output and is written only before the next kept
            // character, so leading and trailing blanks vanish; punctuation is dropped without
            // becoming a space, so "Haus-tür" gives "haustür".
            pendingSpace = !out.empty();
            continue;
        }
        if (!CharacterClasses::isLetterOrDigit(c))
            continue;
        if (pendingSpace)
            out += ' ';
        pendingSpace = false;
        appendUtf8(out, CharacterClasses::toLower(c));
    }
    return out;
}

std::optional<uint64_t> FreeDictDictionary::decodeNumber(std::string_view digits)
{
    // Ten digits carry at most 60 bits, so value cannot overflow uint64_t; longer strings are
    // refused. Example: "BA" is 1*64+0 = 64.
    if (digits.empty() || digits.size() > 10)
        return std::nullopt;
    uint64_t value = 0;
    for (char c : digits)
    {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else
            return std::nullopt;
        value = value * 64 + static_cast<uint64_t>(v);
    }
    return value;
}

std::vector<std::string> FreeDictDictionary::entries(std::string_view key)
{
    const std::string_view text = index.text();
    std::vector<std::string> result;
    if (key.empty() || text.empty())
        return result;

    // Walks back to the start of the line holding pos, so a midpoint inside a line still compares
    // whole headwords.
    const auto lineStart = [&](size_t pos) {
        while (pos > 0 && text[pos - 1] != '\n')
            --pos;
        return pos;
    };
    const auto lineEnd = [&](size_t pos) {
        const size_t end = text.find('\n', pos);
        return end == std::string_view::npos ? text.size() : end;
    };
    const auto headword = [&](size_t start) {
        const std::string_view line = text.substr(start, lineEnd(start) - start);
        return line.substr(0, line.find('\t'));
    };

    // The first line whose headword is not less than the key, in C byte order, which is
    // how the index is sorted.
    size_t low = 0, high = text.size();
    while (low < high)
    {
        const size_t start = lineStart(low + (high - low) / 2);
        // low always sits on a line start. A smaller headword moves low past that whole line,
        // otherwise high shrinks to its start, so the loop ends on the first line whose headword
        // is not less than key.
        if (headword(start) < key)
            low = lineEnd(start) + 1;
        else
            high = start;
    }

    // At most 64 entries are read per key, which bounds how much one lookup inflates.
    for (size_t start = low; start < text.size() && result.size() < 64;)
    {
        const size_t end = lineEnd(start);
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const size_t tab1 = line.find('\t');
        // The index is sorted, so the first line with another headword ends the run of matches.
        if (line.substr(0, tab1) != key)
            break;
        const size_t tab2 = line.find('\t', tab1 + 1);
        // A line with fewer than two tabs, a bad number or an entry over maxEntryBytes is skipped
        // rather than ending the scan; a failed read likewise drops only that entry.
        if (tab1 == std::string_view::npos || tab2 == std::string_view::npos)
            continue;
        const auto offset = decodeNumber(line.substr(tab1 + 1, tab2 - tab1 - 1));
        const auto length = decodeNumber(trim(line.substr(tab2 + 1)));
        if (!offset || !length || *length > maxEntryBytes)
            continue;
        if (auto entry = data.read(*offset, *length))
            result.push_back(std::move(*entry));
    }
    return result;
}

std::vector<std::string> FreeDictDictionary::senses(std::string_view word, size_t limit)
{
    // Entries filed under the same key come in no useful order, and "Haus…" shares the key
    // of "Haus". Entries whose headword is the word as given come first, and within each
    // group senses restricted to a field ("[med.] ...") come after the general ones.
    const std::string_view given = trim(word);
    std::vector<std::pair<int, std::string>> ranked;
    for (const auto& entry : entries(normaliseHeadword(word)))
    {
        const std::string_view text(entry);
        const std::string_view headline = text.substr(0, text.find('\n'));
        const std::string_view headword = trim(headline.substr(0, headline.find(" /")));
        // Rank example for the word "Haus": senses of an entry headed "Haus" get 0, or 1 when they
        // start with "[med.]", and senses of an entry headed "Haus…" get 2 or 3.
        const int entryRank = headword == given ? 0 : 2;
        for (auto& sense : extractSenses(entry))
            ranked.emplace_back(entryRank + (sense.starts_with("[") ? 1 : 0), std::move(sense));
    }
    // stable_sort keeps senses of equal rank in entry and line order.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<std::string> result;
    for (auto& [rank, sense] : ranked)
    {
        // limit counts distinct senses kept, not candidates seen.
        if (result.size() >= limit)
            break;
        if (std::find(result.begin(), result.end(), sense) == result.end())
            result.push_back(std::move(sense));
    }
    return result;
}

std::vector<std::string> FreeDictDictionary::extractSenses(std::string_view entry)
{
    std::vector<std::string> senses;
    // Starts true so the first line after the headline is taken as a sense even without a number.
    bool expectSense = true;
    bool firstLine = true;
    while (!entry.empty())
    {
        const size_t newline = entry.find('\n');
        const std::string_view raw = entry.substr(0, newline);
        entry = newline == std::string_view::npos ? std::string_view() : entry.substr(newline + 1);
        if (firstLine) // headword, pronunciation, grammar
        {
            firstLine = false;
            continue;
        }
        size_t indent = 0;
        while (indent < raw.size() && raw[indent] == ' ')
            ++indent;
        std::string_view line = trim(raw);
        // Examples, synonyms and notes are indented by two or more spaces.
        if (line.empty() || indent >= 2 || line.starts_with("see:"))
            continue;
        const bool numbered = stripNumber(line);
        if (numbered && line.empty())
        {
            expectSense = true; // the sense follows on the next line
            continue;
        }
        // Example: after "1." alone, the next line "house" is taken; a later unnumbered line is
        // skipped because expectSense is false again.
        if (!numbered && !expectSense)
            continue; // a gloss in the source language
        expectSense = false;
        // A line holding only tags cleans to empty and is dropped, though expectSense is already
        // false.
        std::string sense = cleanSense(line);
        if (!sense.empty())
            senses.push_back(std::move(sense));
    }
    return senses;
}
}
