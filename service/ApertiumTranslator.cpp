/*
 * Reads the Apertium mode files in a folder, keeps one ApertiumPipeline for each usable mode, and
 * maps catalog language pairs to them as directions, where a lower rank wins when two modes serve
 * the same pair. A translation follows a route of one direct step or two steps through a pivot,
 * converting Serbian script before or after a step. Under poolLock, acquire counts the users of
 * each pipeline and caps how many run or are held; it stops the least recently used idle one to
 * make room, and release wakes waiters through poolChanged. After noteStart, rest stops pipelines
 * idle too long and then the least recently used ones until measured memory fits the budget.
 */
#include "ApertiumTranslator.h"

#include "LanguageCodes.h"
#include "SerbianScript.h"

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

// Only the first 64 KiB count. A missing or unreadable file gives empty text, which parseMode
// turns down because it finds no stage.
std::string readSmallFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str().substr(0, 64 * 1024);
}
}

// Names in this map are skipped by the constructor whatever languages they name; several entries
// share one reason text.
const std::map<std::string, std::string>& ApertiumTranslator::brokenModes()
{
    static const std::string taggerCrash = "its tagger crashes on the first ambiguous word: most sentences give nothing";
    static const std::string glosses = "gives word-for-word dictionary forms, not sentences";
    static const std::string tags = "leaves analysis tags (#clitic) and unknown-word marks in its output";
    static const std::map<std::string, std::string> modes = {
        {"rus-ukr", taggerCrash},
        {"rus-bel", taggerCrash},
        {"hbs-mkd", "a stage crashes on about half of all short sentences"},
        {"mkd-hbs_HR", tags},
        {"mkd-hbs_SR", tags},
        {"mkd-hbs_BS", tags},
        {"eng-hbs", glosses},
        {"eng-hbs_HR", glosses},
        {"eng-hbs_SR", glosses},
        {"eng-hbs_BS", glosses},
    };
    return modes;
}

namespace
{
struct ModeLanguage
{
    std::string code;
    // 0 for an exact catalog language, 1 when plain "hbs" stands for Croatian or Serbian; a
    // direction keeps the lowest sum of source and target ranks.
    int rank = 0;
};

// The catalog languages one side of a mode name stands for. Serbo-Croatian ("hbs") reads
// both Croatian and Serbian; as an output its variants tell them apart ("hbs_HR",
// "hbs_SR"), and the plain one serves both where no variant exists. Nynorsk has no
// catalog entry of its own: the catalog's Norwegian is Bokmål.
std::vector<ModeLanguage> modeLanguages(const std::string& name, bool isTarget)
{
    if (name == "hbs")
        return {{"hr", 1}, {"sr", 1}};
    if (isTarget && name == "hbs_HR")
        return {{"hr", 0}};
    if (isTarget && name == "hbs_SR")
        return {{"sr", 0}};
    // Any other name with an underscore is a variant, so "spa-eng_US" serves nothing.
    if (name == "nno" || name.find('_') != std::string::npos)
        return {};
    const std::string code = catalogCodeFromIso(name);
    if (code.empty())
        return {};
    return {{code, 0}};
}
}

ApertiumTranslator::ApertiumTranslator(const std::string& modesFolder, Resting r) : resting(r)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> modes;
    std::error_code error;
    // A folder that cannot be read, or an error partway through, just ends the list.
    for (fs::directory_iterator it(modesFolder, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".mode")
            modes.push_back(it->path());
    // Sorting fixes which mode keeps a pair when ranks tie: a later mode replaces a direction only
    // with a strictly lower rank.
    std::sort(modes.begin(), modes.end());

    for (const auto& path : modes)
    {
        // Variants ("spa-eng_US", "gl-pt-latin1") and other modes are left out, except the
        // Serbo-Croatian ones that name a catalog language.
        const std::string name = path.stem().string();
        const size_t dash = name.find('-');
        // Exactly one dash: "gl-pt-latin1" is skipped here, "spa-eng" goes on.
        if (dash == std::string::npos || name.find('-', dash + 1) != std::string::npos ||
            brokenModes().count(name))
            continue;
        const auto sources = modeLanguages(name.substr(0, dash), false);
        const auto targets = modeLanguages(name.substr(dash + 1), true);
        std::vector<std::pair<std::pair<std::string, std::string>, int>> served;
        for (const auto& source : sources)
            for (const auto& target : targets)
            {
                const std::pair<std::string, std::string> pair{source.code, target.code};
                const int rank = source.rank + target.rank;
                const auto known = directions.find(pair);
                // Same-language pairs are dropped: "hbs-hbs_HR" would give hr→hr (dropped) and
                // sr→hr with rank 1 + 0 = 1.
                if (source.code != target.code && (known == directions.end() || known->second.rank > rank))
                    served.push_back({pair, rank});
            }
        if (served.empty())
            continue;
        // The mode file is read and parsed only when the mode would serve some pair.
        auto stages = ApertiumPipeline::parseMode(readSmallFile(path));
        if (!stages)
            continue;
        auto& pipeline = pipelines[name];
        pipeline = std::make_unique<ApertiumPipeline>(std::move(*stages));
        for (const auto& [pair, rank] : served)
            directions[pair] = Direction{pipeline.get(), pair.first == "sr", pair.second == "sr", rank};
    }
    // Pipelines that no direction uses any more (replaced by a better variant) go.
    for (auto it = pipelines.begin(); it != pipelines.end();)
    {
        // A pipeline is kept only if some direction still points to it; one whose every pair later
        // went to a lower-ranked mode is erased.
        const bool used = std::any_of(directions.begin(), directions.end(),
                                      [&](const auto& entry) { return entry.second.pipeline == it->second.get(); });
        it = used ? std::next(it) : pipelines.erase(it);
    }
}

std::vector<SentenceEngine::Pair> ApertiumTranslator::directPairs() const
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [pair, direction] : directions)
        pairs.push_back(pair);
    return pairs;
}

std::vector<std::pair<std::string, std::string>> ApertiumTranslator::route(const std::string& source,
                                                                           const std::string& target) const
{
    if (source == target)
        return {};
    if (directions.count({source, target}))
        return {{source, target}};

    // Preferred pivots first, then each other language that any direction reaches, in map order.
    std::vector<std::string> pivots = preferredPivots;
    for (const auto& [pair, direction] : directions)
        if (std::find(pivots.begin(), pivots.end(), pair.second) == pivots.end())
            pivots.push_back(pair.second);
    // The first pivot with both legs wins, so a route through "es" is taken even when "en" would
    // also work.
    for (const auto& pivot : pivots)
        if (pivot != source && pivot != target && directions.count({source, pivot}) &&
            directions.count({pivot, target}))
            return {{source, pivot}, {pivot, target}};
    return {};
}

ApertiumPipeline* ApertiumTranslator::pipeline(const std::string& source, const std::string& target) const
{
    const auto it = directions.find({source, target});
    return it == directions.end() ? nullptr : it->second.pipeline;
}

SentenceEngine::Result ApertiumTranslator::translate(const std::string& source, const std::string& target,
                                                     std::string_view text, Clock::time_point deadline)
{
    const auto steps = route(source, target);
    if (steps.empty())
        return {Result::Outcome::noRoute, {}};
    std::string current(text);
    Result result{Result::Outcome::translated, {}};
    // True when any step found its pipeline stopped, since the pipeline's translate then starts
    // it; noteStart then runs even when the translation failed.
    bool started = false;
    // One pipeline at a time, even in a chain: a request never holds a place while it
    // waits for another.
    for (const auto& step : steps)
    {
        const Direction& direction = directions.at(step);
        if (direction.latinInput)
            current = SerbianScript::toLatin(current);
        // A place is taken per step and given back before the next, so a chain never holds two
        // pipelines while waiting.
        if (!acquire(direction.pipeline, deadline))
        {
            result.outcome = Result::Outcome::tooSlow;
            break;
        }
        // Checked before translate, which would start the pipeline and make it look running.
        started = !direction.pipeline->isRunning() || started;
        std::string out;
        const auto status = direction.pipeline->translate(current, deadline, out);
        release(direction.pipeline);
        if (status != ApertiumPipeline::Status::ok)
        {
            result.outcome = status == ApertiumPipeline::Status::tooSlow ? Result::Outcome::tooSlow
                                                                         : Result::Outcome::failed;
            break;
        }
        current = std::move(out);
        if (direction.cyrillicOutput)
            current = SerbianScript::toCyrillic(current);
    }
    // The original text decides how spaces are tidied, whatever the pivot step produced.
    if (result.outcome == Result::Outcome::translated)
        result.text = tidySpaces(text, std::move(current));
    if (started)
        noteStart(steps);
    return result;
}

std::optional<std::string> ApertiumTranslator::translate(const std::string& source, const std::string& target,
                                                         std::string_view text)
{
    // A fixed 30-second deadline; any outcome but translated gives nothing.
    auto result = translate(source, target, text, Clock::now() + std::chrono::seconds(30));
    if (result.outcome != Result::Outcome::translated)
        return std::nullopt;
    return std::move(result.text);
}

bool ApertiumTranslator::warm(const std::string& source, const std::string& target)
{
    const auto steps = route(source, target);
    // No route counts as failure; otherwise every step is still tried, so a later pipeline loads
    // even when an earlier one could not.
    bool ok = !steps.empty();
    for (const auto& step : steps)
    {
        auto* hop = directions.at(step).pipeline;
        if (!acquire(hop, Clock::now() + pipelineWait))
        {
            ok = false;
            continue;
        }
        ok = hop->warm() && ok;
        release(hop);
    }
    if (ok)
        noteStart(steps);
    return ok;
}

void ApertiumTranslator::noteStart(const std::vector<Pair>& steps)
{
    {
        std::lock_guard guard(startLock);
        // The latest started route is what rest protects from being stopped for memory.
        lastStarted = steps;
        startedSinceRest = true;
    }
    // Called outside startLock, so the callback may call rest without deadlock.
    if (wantsRest)
        wantsRest();
}

void ApertiumTranslator::rest(Clock::time_point now)
{
    // A zero idleClose turns idle stopping off.
    if (resting.idleClose.count() > 0)
    {
        bool stopped = false;
        for (const auto& [name, pipeline] : pipelines)
            if (pipeline->isRunning() && now - pipeline->lastUse() >= resting.idleClose)
                stopped = pipeline->stopIfIdle() || stopped;
        if (stopped)
            poolChanged.notify_all();
    }

    // Measuring means reading every stage's page tables (a good part of a second with a
    // dozen pipelines): only after a start, and never while a request waits for it.
    std::vector<Pair> keep;
    {
        std::lock_guard guard(startLock);
        // Without a start since the last rest, nothing new can have grown, so the costly measuring
        // is skipped.
        if (!startedSinceRest)
            return;
        startedSinceRest = false;
        keep = lastStarted;
    }
    keepWithinBudget(keep);
    poolChanged.notify_all();
}

size_t ApertiumTranslator::memoryInUse()
{
    size_t total = 0;
    for (const auto& [name, pipeline] : pipelines)
        if (pipeline->isRunning())
            total += pipeline->memoryInUse();
    return total;
}

std::vector<int> ApertiumTranslator::processIds()
{
    std::vector<int> all;
    for (const auto& [name, pipeline] : pipelines)
        for (pid_t pid : pipeline->processIds())
            all.push_back(static_cast<int>(pid));
    return all;
}

// Pipelines of the kept pairs count towards the total but are never stopped here.
void ApertiumTranslator::keepWithinBudget(const std::vector<Pair>& keep)
{
    std::vector<const ApertiumPipeline*> kept;
    for (const auto& pair : keep)
        if (const auto* hop = pipeline(pair.first, pair.second))
            kept.push_back(hop);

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
        for (const auto& [name, pipeline] : pipelines)
        {
            if (!pipeline->isRunning())
                continue;
            const size_t bytes = pipeline->memoryInUse();
            total += bytes;
            // Only pipelines outside the kept route are candidates for stopping.
            if (std::find(kept.begin(), kept.end(), pipeline.get()) == kept.end())
                others.push_back({pipeline.get(), bytes});
        }
        if (total <= resting.memoryBudgetBytes)
            return;
        // Least recently used first, so the freshest stay warm.
        std::sort(others.begin(), others.end(),
                  [](const Warm& a, const Warm& b) { return a.pipeline->lastUse() < b.pipeline->lastUse(); });
        bool stopped = false;
        for (const auto& warm : others)
        {
            if (total <= resting.memoryBudgetBytes)
                break;
            {
                // A pipeline a request holds a place for is about to be used.
                std::lock_guard guard(poolLock);
                if (users[warm.pipeline] > 0)
                    continue;
            }
            if (warm.pipeline->stopIfIdle())
            {
                // Clamped at zero: measured sizes can shrink between passes, and the total must
                // not wrap around.
                total -= std::min(total, warm.bytes);
                stopped = true;
            }
        }
        // Nothing could be stopped (all kept, held or busy), so another pass would measure in
        // vain.
        if (!stopped)
            return;
    }
}

std::string ApertiumTranslator::tidySpaces(std::string_view source, std::string translated)
{
    // Runs of spaces are squeezed only when the source had none: source "a b" and " x  y " give "
    // x y " here, then "x y" below.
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

size_t ApertiumTranslator::runningPipelines()
{
    std::lock_guard guard(poolLock);
    return placesTaken();
}

// Callers hold poolLock. A place is taken by a running pipeline or by one a request holds before
// it starts.
size_t ApertiumTranslator::placesTaken()
{
    size_t places = 0;
    for (const auto& [name, pipeline] : pipelines)
        if (pipeline->isRunning() || users[pipeline.get()] > 0)
            ++places;
    return places;
}

bool ApertiumTranslator::acquire(ApertiumPipeline* wanted, Clock::time_point requestDeadline)
{
    std::unique_lock guard(poolLock);
    // Waits at most pipelineWait, or less when the request's deadline comes first.
    const auto deadline = std::min(requestDeadline, Clock::now() + pipelineWait);
    for (;;)
    {
        // Joining a running or held pipeline takes no extra place; a new one needs a free place
        // under maxRunningPipelines.
        if (wanted->isRunning() || users[wanted] > 0 || placesTaken() < maxRunningPipelines)
        {
            ++users[wanted];
            return true;
        }
        // The least recently used pipeline that nobody holds makes room.
        ApertiumPipeline* oldest = nullptr;
        for (const auto& [name, pipeline] : pipelines)
            if (pipeline->isRunning() && users[pipeline.get()] == 0 &&
                (oldest == nullptr || pipeline->lastUse() < oldest->lastUse()))
                oldest = pipeline.get();
        // After stopping one, the loop checks again at once instead of waiting.
        if (oldest != nullptr && oldest->stopIfIdle())
            continue;
        // Woken by release or rest when places may have freed; false once the deadline passes.
        if (poolChanged.wait_until(guard, deadline) == std::cv_status::timeout)
            return false;
    }
}

void ApertiumTranslator::release(ApertiumPipeline* pipeline)
{
    {
        std::lock_guard guard(poolLock);
        --users[pipeline];
        // Under the same lock as the count, so the surplus check sees the new number of users.
        stopSurplusPipelines();
    }
    poolChanged.notify_all();
}

// Trims the running pipelines to maxRunningPipelines, least recently used first. stopIfIdle fails
// for a pipeline whose request is running, so busy ones stay and the surplus may remain until a
// later release.
void ApertiumTranslator::stopSurplusPipelines()
{
    std::vector<ApertiumPipeline*> runningOnes;
    for (const auto& [pair, pipeline] : pipelines)
        if (pipeline->isRunning())
            runningOnes.push_back(pipeline.get());
    if (runningOnes.size() <= maxRunningPipelines)
        return;
    std::sort(runningOnes.begin(), runningOnes.end(),
              [](auto* a, auto* b) { return a->lastUse() < b->lastUse(); });
    size_t surplus = runningOnes.size() - maxRunningPipelines;
    for (auto* pipeline : runningOnes)
        if (surplus > 0 && pipeline->stopIfIdle())
            --surplus;
}
}
