#pragma once
#include "ApertiumPipeline.h"
#include "SentenceEngine.h"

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
//
// Each direction is one pipeline of processes, started on first use. rest(), called now
// and then off the request path, stops pipelines idle for longer than the resting time
// and, after a request that started one, the least recently used others until the warm
// ones fit the memory budget. The pipelines of the request that started last stay.
class ApertiumTranslator : public SentenceEngine
{
public:
    static constexpr const char* defaultModesFolder = "/usr/share/apertium/modes";

    explicit ApertiumTranslator(const std::string& modesFolder = defaultModesFolder, Resting resting = {});

    // Catalog code pairs with a direct direction.
    std::vector<Pair> directPairs() const override;
    bool canTranslate(const std::string& source, const std::string& target) const override
    {
        return !route(source, target).empty();
    }
    // Every hop of a chain is started before the first one runs, so the second loads its
    // data while the first translates.
    Result translate(const std::string& source, const std::string& target, std::string_view text,
                     Clock::time_point deadline) override;
    bool warm(const std::string& source, const std::string& target) override;
    void rest(Clock::time_point now) override;
    size_t memoryInUse() override;
    std::vector<int> processIds() override;
    std::string name() const override { return "Apertium"; }

    // The directions a translation from source to target runs through: one or two, or none
    // when no route exists.
    std::vector<std::pair<std::string, std::string>> route(const std::string& source,
                                                           const std::string& target) const;

    // Nothing when there is no route or an engine failed (within the pipelines' timeout).
    std::optional<std::string> translate(const std::string& source, const std::string& target,
                                         std::string_view text);

    // Where an engine drops a word (a subject pronoun, a contraction) it keeps the blanks
    // around it, which leaves a leading space or two spaces in a row. Those go, unless the
    // source text had them too.
    static std::string tidySpaces(std::string_view source, std::string translated);

    // The pipeline of one direction (for tests and measurements), or nullptr.
    ApertiumPipeline* pipeline(const std::string& source, const std::string& target) const;

    Resting resting;

private:
    void noteStart(const std::vector<Pair>& steps);
    // Stops the least recently used idle pipelines outside `keep` until the others fit
    // the budget.
    void keepWithinBudget(const std::vector<Pair>& keep);

    std::mutex startLock;
    bool startedSinceRest = false;
    std::vector<Pair> lastStarted;
    std::map<std::pair<std::string, std::string>, std::unique_ptr<ApertiumPipeline>> pipelines;
};
}
