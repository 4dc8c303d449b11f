#pragma once
#include "ApertiumPipeline.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace polyglade
{
// Sentence translation with the installed Apertium pairs. Directions come from the mode
// files (named after the package: "eng-spa", older ones "fr-es") and are mapped to the
// catalog's codes; where no direct direction exists, two are chained through a pivot
// language (fr -> es -> en).
class ApertiumTranslator
{
public:
    static constexpr const char* defaultModesFolder = "/usr/share/apertium/modes";

    explicit ApertiumTranslator(const std::string& modesFolder = defaultModesFolder);

    // Catalog code pairs with a direct direction.
    std::vector<std::pair<std::string, std::string>> directPairs() const;
    // The directions a translation from source to target runs through: one or two, or none
    // when no route exists.
    std::vector<std::pair<std::string, std::string>> route(const std::string& source,
                                                           const std::string& target) const;

    // Nothing when there is no route or an engine failed.
    std::optional<std::string> translate(const std::string& source, const std::string& target,
                                         std::string_view text);

    // Where an engine drops a word (a subject pronoun, a contraction) it keeps the blanks
    // around it, which leaves a leading space or two spaces in a row. Those go, unless the
    // source text had them too.
    static std::string tidySpaces(std::string_view source, std::string translated);

    // The pipeline of one direction (for tests and measurements), or nullptr.
    ApertiumPipeline* pipeline(const std::string& source, const std::string& target) const;

    // More running pipelines than this and the least recently used idle ones are stopped;
    // each costs tens of megabytes.
    size_t maxRunningPipelines = 6;

private:
    void stopSurplusPipelines();
    std::map<std::pair<std::string, std::string>, std::unique_ptr<ApertiumPipeline>> pipelines;
};
}
