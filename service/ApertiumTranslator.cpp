#include "ApertiumTranslator.h"

#include "LanguageCodes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace polyglade
{
namespace
{
// Pivots in the order a chain tries them: the languages with the most pairs first.
const std::vector<std::string> preferredPivots = {"es", "en", "ca", "fr", "pt", "gl"};

std::string readSmallFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str().substr(0, 64 * 1024);
}
}

ApertiumTranslator::ApertiumTranslator(const std::string& modesFolder, Resting r) : resting(r)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> modes;
    std::error_code error;
    for (fs::directory_iterator it(modesFolder, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".mode")
            modes.push_back(it->path());
    std::sort(modes.begin(), modes.end());

    for (const auto& path : modes)
    {
        // Variants ("spa-eng_US", "gl-pt-latin1") and other modes are left out.
        const std::string name = path.stem().string();
        const size_t dash = name.find('-');
        if (dash == std::string::npos || name.find('-', dash + 1) != std::string::npos ||
            name.find('_') != std::string::npos)
            continue;
        const std::string source = catalogCodeFromIso(name.substr(0, dash));
        const std::string target = catalogCodeFromIso(name.substr(dash + 1));
        if (source.empty() || target.empty() || source == target || pipelines.count({source, target}))
            continue;
        auto stages = ApertiumPipeline::parseMode(readSmallFile(path));
        if (!stages)
            continue;
        pipelines[{source, target}] = std::make_unique<ApertiumPipeline>(std::move(*stages));
    }
}

std::vector<SentenceEngine::Pair> ApertiumTranslator::directPairs() const
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [pair, pipeline] : pipelines)
        pairs.push_back(pair);
    return pairs;
}

std::vector<std::pair<std::string, std::string>> ApertiumTranslator::route(const std::string& source,
                                                                           const std::string& target) const
{
    if (source == target)
        return {};
    if (pipelines.count({source, target}))
        return {{source, target}};

    std::vector<std::string> pivots = preferredPivots;
    for (const auto& [pair, pipeline] : pipelines)
        if (std::find(pivots.begin(), pivots.end(), pair.second) == pivots.end())
            pivots.push_back(pair.second);
    for (const auto& pivot : pivots)
        if (pivot != source && pivot != target && pipelines.count({source, pivot}) &&
            pipelines.count({pivot, target}))
            return {{source, pivot}, {pivot, target}};
    return {};
}

ApertiumPipeline* ApertiumTranslator::pipeline(const std::string& source, const std::string& target) const
{
    const auto it = pipelines.find({source, target});
    return it == pipelines.end() ? nullptr : it->second.get();
}

SentenceEngine::Result ApertiumTranslator::translate(const std::string& source, const std::string& target,
                                                     std::string_view text, Clock::time_point deadline)
{
    const auto steps = route(source, target);
    if (steps.empty())
        return {Result::Outcome::noRoute, {}};
    bool started = false;
    for (const auto& step : steps)
    {
        auto* hop = pipeline(step.first, step.second);
        if (!hop->isRunning())
        {
            hop->warm();
            started = true;
        }
    }
    std::string current(text);
    Result result{Result::Outcome::translated, {}};
    for (const auto& step : steps)
    {
        std::string out;
        const auto status = pipeline(step.first, step.second)->translate(current, deadline, out);
        if (status != ApertiumPipeline::Status::ok)
        {
            result.outcome = status == ApertiumPipeline::Status::tooSlow ? Result::Outcome::tooSlow
                                                                         : Result::Outcome::failed;
            break;
        }
        current = std::move(out);
    }
    if (result.outcome == Result::Outcome::translated)
        result.text = tidySpaces(text, std::move(current));
    if (started)
        noteStart(steps);
    return result;
}

std::optional<std::string> ApertiumTranslator::translate(const std::string& source, const std::string& target,
                                                         std::string_view text)
{
    auto result = translate(source, target, text, Clock::now() + std::chrono::seconds(30));
    if (result.outcome != Result::Outcome::translated)
        return std::nullopt;
    return std::move(result.text);
}

bool ApertiumTranslator::warm(const std::string& source, const std::string& target)
{
    const auto steps = route(source, target);
    bool ok = !steps.empty();
    for (const auto& step : steps)
        ok = pipeline(step.first, step.second)->warm() && ok;
    if (ok)
        noteStart(steps);
    return ok;
}

void ApertiumTranslator::noteStart(const std::vector<Pair>& steps)
{
    {
        std::lock_guard guard(startLock);
        lastStarted = steps;
        startedSinceRest = true;
    }
    if (wantsRest)
        wantsRest();
}

void ApertiumTranslator::rest(Clock::time_point now)
{
    if (resting.idleClose.count() > 0)
        for (const auto& [pair, pipeline] : pipelines)
            if (pipeline->isRunning() && now - pipeline->lastUse() >= resting.idleClose)
                pipeline->stopIfIdle();

    // Measuring means reading every stage's page tables (a good part of a second with a
    // dozen pipelines): only after a start, and never while a request waits for it.
    std::vector<Pair> keep;
    {
        std::lock_guard guard(startLock);
        if (!startedSinceRest)
            return;
        startedSinceRest = false;
        keep = lastStarted;
    }
    keepWithinBudget(keep);
}

size_t ApertiumTranslator::memoryInUse()
{
    size_t total = 0;
    for (const auto& [pair, pipeline] : pipelines)
        if (pipeline->isRunning())
            total += pipeline->memoryInUse();
    return total;
}

std::vector<int> ApertiumTranslator::processIds()
{
    std::vector<int> all;
    for (const auto& [pair, pipeline] : pipelines)
        for (pid_t pid : pipeline->processIds())
            all.push_back(static_cast<int>(pid));
    return all;
}

std::string ApertiumTranslator::tidySpaces(std::string_view source, std::string translated)
{
    if (source.find("  ") == std::string_view::npos)
    {
        std::string single;
        single.reserve(translated.size());
        for (char c : translated)
            if (c != ' ' || single.empty() || single.back() != ' ')
                single += c;
        translated = std::move(single);
    }
    if (!source.starts_with(' '))
        translated.erase(0, std::min(translated.find_first_not_of(' '), translated.size()));
    if (!source.ends_with(' '))
        while (!translated.empty() && translated.back() == ' ')
            translated.pop_back();
    return translated;
}

void ApertiumTranslator::keepWithinBudget(const std::vector<Pair>& keep)
{
    // Each pass measures every warm pipeline once and stops the least recently used ones
    // until the sum fits. Pages the stopped ones shared then count in full for the others,
    // so a second pass checks again.
    for (int pass = 0; pass < 3; ++pass)
    {
        struct Warm
        {
            ApertiumPipeline* pipeline;
            size_t bytes;
        };
        std::vector<Warm> others;
        size_t total = 0;
        for (const auto& [pair, pipeline] : pipelines)
        {
            if (!pipeline->isRunning())
                continue;
            const size_t bytes = pipeline->memoryInUse();
            total += bytes;
            if (std::find(keep.begin(), keep.end(), pair) == keep.end())
                others.push_back({pipeline.get(), bytes});
        }
        if (total <= resting.memoryBudgetBytes)
            return;
        std::sort(others.begin(), others.end(),
                  [](const Warm& a, const Warm& b) { return a.pipeline->lastUse() < b.pipeline->lastUse(); });
        bool stopped = false;
        for (const auto& warm : others)
        {
            if (total <= resting.memoryBudgetBytes)
                break;
            if (warm.pipeline->stopIfIdle())
            {
                total -= std::min(total, warm.bytes);
                stopped = true;
            }
        }
        if (!stopped)
            return;
    }
}
}
