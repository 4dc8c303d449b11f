#pragma once
#include "FreeDictDictionary.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace polyglade
{
// Every FreeDict dictionary in a folder, by catalog language pair, with English as the
// pivot where no direct dictionary is installed.
class DictionaryLibrary
{
public:
    // Where the platform keeps the dictionaries: /usr/share/dictd on Linux, the folder
    // "data\dictd" beside the service's program on Windows.
    static std::string defaultFolder();

    // Opens every "freedict-XXX-YYY.index" with its ".dict.dz" whose languages the catalog
    // knows. A folder that does not exist gives an empty library.
    explicit DictionaryLibrary(const std::string& folder = defaultFolder());

    // Pairs with a direct dictionary, as catalog codes.
    std::vector<std::pair<std::string, std::string>> directPairs() const;
    bool hasDirect(const std::string& source, const std::string& target) const;
    // True when lookups from source to target are possible, directly or through English.
    bool serves(const std::string& source, const std::string& target) const;
    // Source languages that serve target, the ones with direct dictionaries first.
    std::vector<std::string> sourcesFor(const std::string& target) const;

    // Senses of word from source to target. Through the pivot, each sense is a target
    // language word followed by the English word it came from in parentheses.
    std::vector<std::string> lookup(const std::string& source, const std::string& target,
                                     std::string_view word);

    static constexpr size_t maxSenses = 40;

private:
    FreeDictDictionary* find(const std::string& source, const std::string& target) const;
    std::map<std::pair<std::string, std::string>, std::unique_ptr<FreeDictDictionary>> dictionaries;
};
}
