#pragma once
#include "ApertiumPipeline.h"
#include "SentenceEngine.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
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
// Each mode file is one pipeline of processes, started on first use. rest(), called now
// and then off the request path, stops pipelines idle for longer than the resting time
// and, after a request that started one, the least recently used others until the warm
// ones fit the memory budget. The pipelines of the request that started last stay.
// Independently of the budget, no more than maxRunningPipelines run at once: a burst of
// different directions waits for a place instead of starting them all.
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
    // The hops of a chain run one after the other: a request never holds a place while it
    // waits for another.
    Result translate(const std::string& source, const std::string& target, std::string_view text,
                     Clock::time_point deadline) override;
    bool warm(const std::string& source, const std::string& target) override;
    void rest(Clock::time_point now) override;
    size_t memoryInUse() override;
    std::vector<int> processIds() override;
    std::string name() const override { return "Apertium"; }

    // The directions a translation from source to target runs through: one or two, or none
    // when no route exists.
    std::vector<Pair> route(const std::string& source, const std::string& target) const;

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

    // More running pipelines than this and the least recently used idle ones are stopped;
    // each costs tens of megabytes.
    size_t maxRunningPipelines = 6;
    // A request that finds that many pipelines busy waits this long (and never past its
    // deadline) for one to come free.
    std::chrono::milliseconds pipelineWait{60000};

    // Pipelines running now, or about to start for a request that holds a place.
    size_t runningPipelines();

    // The mode files that are known not to work and are left out, with the reason.
    static const std::map<std::string, std::string>& brokenModes();

private:
    // One catalog direction: the pipeline of its mode file, and the script conversions
    // around it (Serbian is read and written by the engines in Latin letters).
    struct Direction
    {
        ApertiumPipeline* pipeline = nullptr;
        bool latinInput = false;
        bool cyrillicOutput = false;
        int rank = 0; // lower wins when two mode files give the same direction
    };

    void noteStart(const std::vector<Pair>& steps);
    // Stops the least recently used idle pipelines outside `keep` until the others fit
    // the budget.
    void keepWithinBudget(const std::vector<Pair>& keep);

    void stopSurplusPipelines();
    // Running pipelines and those held by a request; with poolLock held.
    size_t placesTaken();
    // Holds one of the maxRunningPipelines places for the pipeline while a request uses it,
    // so that a burst of different directions cannot start more pipelines than that.
    // False when no place came free before the deadline.
    bool acquire(ApertiumPipeline* pipeline, Clock::time_point deadline);
    void release(ApertiumPipeline* pipeline);

    // By mode name ("eng-spa"); several directions may share one (hbs-eng serves hr and sr).
    std::map<std::string, std::unique_ptr<ApertiumPipeline>> pipelines;
    std::map<Pair, Direction> directions;
    std::mutex poolLock;
    std::condition_variable poolChanged;
    std::map<const ApertiumPipeline*, int> users;

    std::mutex startLock;
    bool startedSinceRest = false;
    std::vector<Pair> lastStarted;
};
}
