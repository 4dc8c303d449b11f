#pragma once
#include "OnlineEngine.h"
#include "OnlineEngineSettings.h"
#include "SentenceEngine.h"

#include <chrono>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace polyglade
{
// Picks the engine for a direction: the offline pipelines (direct or chained through a
// pivot), else the online engine the user configured; or the online engine first when the
// user prefers it for everything, with the offline ones as the fallback.
class TranslationEngines
{
public:
    struct Outcome
    {
        std::optional<std::string> text;
        int status = 200;    // with no text: the status to answer with
        std::string details; // with no text: what the user reads
    };

    // `online` may be null: no online engine configured, or none in this build.
    TranslationEngines(SentenceEngine& offline, std::unique_ptr<OnlineEngine> online,
                       OnlineEngineSettings::Use use);

    // source and target are different catalog codes; text is valid UTF-8 without NUL. The
    // offline engines answer "too slow" rather than past the deadline.
    Outcome translate(const std::string& source, const std::string& target, std::string_view text,
                      SentenceEngine::Clock::time_point deadline = SentenceEngine::Clock::now() +
                                                                   std::chrono::seconds(20));

    bool hasOnlineEngine() const { return online != nullptr; }
    // The answer for a direction nobody serves, with the languages' English names.
    static std::string noEngineMessage(const std::string& source, const std::string& target,
                                       const OnlineEngine* online);

private:
    Outcome askOnline(const std::string& source, const std::string& target, std::string_view text);
    Outcome askOffline(const std::string& source, const std::string& target, std::string_view text,
                       SentenceEngine::Clock::time_point deadline);

    SentenceEngine& offline;
    const std::unique_ptr<OnlineEngine> online;
    const OnlineEngineSettings::Use use;
};
}
