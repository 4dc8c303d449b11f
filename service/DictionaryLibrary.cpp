/*
 * Scans a folder for FreeDict dictionaries named by two ISO codes and keeps each one whose
 * languages the catalog knows, keyed by the catalog pair. A lookup uses the direct dictionary when
 * there is one. Otherwise it goes through English: the senses from the first dictionary are cut
 * into English terms, and each term is looked up in the second dictionary, tagged with the term it
 * came from.
 */
#include "DictionaryLibrary.h"

#include "LanguageCodes.h"

#include <algorithm>
#include <filesystem>

namespace polyglade
{
namespace
{
const std::string pivot = "en";
// Caps the English terms carried over from the first dictionary, which bounds how many lookups the
// second one gets.
constexpr size_t maxPivotTerms = 6;

// The English words inside one sense: "house {n}, home [fig.]" -> "house", "home".
std::vector<std::string> termsOf(std::string_view sense)
{
    // Drops everything inside braces, brackets and parentheses, which may nest, and treats
    // semicolons as commas: "house {n}; home [fig.]" becomes "house , home ". A closer with
    // nothing open is kept as text.
    std::string plain;
    int depth = 0;
    for (char c : sense)
    {
        if (c == '{' || c == '[' || c == '(')
            ++depth;
        else if ((c == '}' || c == ']' || c == ')') && depth > 0)
            --depth;
        else if (depth == 0)
            plain += c == ';' ? ',' : c;
    }
    std::vector<std::string> terms;
    size_t start = 0;
    // The test is `<=` so the piece after the last comma is also taken; an empty piece at the end
    // is skipped below.
    while (start <= plain.size())
    {
        size_t comma = plain.find(',', start);
        if (comma == std::string::npos)
            comma = plain.size();
        std::string term = plain.substr(start, comma - start);
        // Trims spaces. A piece of spaces only becomes empty because erasing from npos+1, which is
        // 0, clears it.
        term.erase(0, term.find_first_not_of(' '));
        term.erase(term.find_last_not_of(' ') + 1);
        if (!term.empty())
            terms.push_back(term);
        start = comma + 1;
    }
    return terms;
}
}

DictionaryLibrary::DictionaryLibrary(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // Paths are UTF-8 strings throughout the service, also where the system's own are not.
    const fs::path folderPath(std::u8string(folder.begin(), folder.end()));
    // Passing the error code means a missing or unreadable folder stops the loop instead of
    // throwing, which leaves the library empty.
    for (fs::directory_iterator it(folderPath, error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        const std::string prefix = "freedict-", suffix = ".index";
        if (!name.starts_with(prefix) || !name.ends_with(suffix))
            continue;
        // "freedict-deu-eng.index" gives "deu-eng". Names with no dash or with more than one dash
        // are skipped.
        const std::string pair = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        const size_t dash = pair.find('-');
        if (dash == std::string::npos || pair.find('-', dash + 1) != std::string::npos)
            continue;
        const std::string source = catalogCodeFromIso(pair.substr(0, dash));
        const std::string target = catalogCodeFromIso(pair.substr(dash + 1));
        // Unknown codes map to "" and are skipped, as are same-language pairs. When two files give
        // the same catalog pair, the first one met in directory order is kept.
        if (source.empty() || target.empty() || source == target ||
            dictionaries.count({source, target}) != 0)
            continue;
        auto dictionary = std::make_unique<FreeDictDictionary>();
        const auto base8 = (folderPath / ("freedict-" + pair)).u8string();
        const std::string base(base8.begin(), base8.end());
        // Only dictionaries that open are stored, so find() never returns a dictionary that failed
        // to open.
        if (dictionary->open(base + ".index", base + ".dict.dz"))
            dictionaries[{source, target}] = std::move(dictionary);
    }
}

std::vector<std::pair<std::string, std::string>> DictionaryLibrary::directPairs() const
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [pair, dictionary] : dictionaries)
        pairs.push_back(pair);
    return pairs;
}

FreeDictDictionary* DictionaryLibrary::find(const std::string& source, const std::string& target) const
{
    const auto it = dictionaries.find({source, target});
    return it == dictionaries.end() ? nullptr : it->second.get();
}

bool DictionaryLibrary::hasDirect(const std::string& source, const std::string& target) const
{
    return find(source, target) != nullptr;
}

bool DictionaryLibrary::serves(const std::string& source, const std::string& target) const
{
    return hasDirect(source, target) || (hasDirect(source, pivot) && hasDirect(pivot, target));
}

std::vector<std::string> DictionaryLibrary::sourcesFor(const std::string& target) const
{
    // Both lists follow catalogCodes() order. Pivoted sources come after all direct ones.
    std::vector<std::string> direct, pivoted;
    for (const auto& code : catalogCodes())
    {
        if (code == target)
            continue;
        if (hasDirect(code, target))
            direct.push_back(code);
        else if (serves(code, target))
            pivoted.push_back(code);
    }
    direct.insert(direct.end(), pivoted.begin(), pivoted.end());
    return direct;
}

std::vector<std::string> DictionaryLibrary::lookup(const std::string& source, const std::string& target,
                                                   std::string_view word)
{
    // A direct dictionary is used even when an English route also exists.
    if (auto* direct = find(source, target))
        return direct->senses(word, maxSenses);

    auto* first = find(source, pivot);
    auto* second = find(pivot, target);
    if (first == nullptr || second == nullptr)
        return {};

    std::vector<std::string> terms;
    // Keeps the English terms in the order of the senses, with duplicates dropped, and stops
    // adding at maxPivotTerms.
    for (const auto& sense : first->senses(word, maxSenses))
        for (auto& term : termsOf(sense))
            if (terms.size() < maxPivotTerms && std::find(terms.begin(), terms.end(), term) == terms.end())
                terms.push_back(std::move(term));

    std::vector<std::string> result;
    for (const auto& term : terms)
        for (const auto& sense : second->senses(term, maxSenses))
        {
            // For example "casa (house)". The same target word reached through two English terms
            // therefore appears twice. Only identical lines are merged, and the list stops growing
            // at maxSenses.
            std::string line = sense + " (" + term + ")";
            if (result.size() < maxSenses && std::find(result.begin(), result.end(), line) == result.end())
                result.push_back(std::move(line));
        }
    return result;
}
}
