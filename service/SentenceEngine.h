#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace polyglade
{
// Translation of sentences between catalog languages. The HTTP side knows only this; each
// platform build chooses its engines (makeSentenceEngine), so an engine added for one
// platform changes nothing else.
class SentenceEngine
{
public:
    using Clock = std::chrono::steady_clock;
    using Pair = std::pair<std::string, std::string>;

    struct Result
    {
        enum class Outcome
        {
            translated,
            noRoute,  // no engine for this pair
            failed,   // the engine broke twice in a row
            tooSlow,  // the answer would have come after the deadline
        };
        Outcome outcome = Outcome::failed;
        std::string text;
    };

    // What keeps an engine light while nobody asks: engine processes idle for longer than
    // idleClose are stopped (zero: never), and those that stay warm are kept within
    // memoryBudgetBytes, the least recently used going first.
    struct Resting
    {
        std::chrono::milliseconds idleClose{60000};
        size_t memoryBudgetBytes = 400u * 1024 * 1024;
    };

    virtual ~SentenceEngine() = default;

    // Catalog code pairs with a direct engine.
    virtual std::vector<Pair> directPairs() const = 0;
    virtual bool canTranslate(const std::string& source, const std::string& target) const = 0;
    virtual Result translate(const std::string& source, const std::string& target, std::string_view text,
                             Clock::time_point deadline) = 0;

    // Gets a direction ready ahead of its first request; false when there is no route.
    virtual bool warm(const std::string& source, const std::string& target) = 0;
    // Called now and then, off the request path: closes what has been idle too long and
    // keeps the warm rest within the memory budget.
    virtual void rest(Clock::time_point now) = 0;
    // Asks for rest() soon (an engine started something); set by the service.
    std::function<void()> wantsRest;
    // Memory the engine's processes take now (proportional share), in bytes.
    virtual size_t memoryInUse() = 0;
    // The engine's processes (for tests and measurements).
    virtual std::vector<int> processIds() = 0;

    virtual std::string name() const = 0;
};

// The engines this build has, over the given data folder ("" for the platform's default).
std::unique_ptr<SentenceEngine> makeSentenceEngine(const std::string& dataFolder, const SentenceEngine::Resting& resting);
}
