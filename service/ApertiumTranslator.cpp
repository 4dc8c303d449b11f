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

ApertiumTranslator::ApertiumTranslator(const std::string& modesFolder)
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

std::vector<std::pair<std::string, std::string>> ApertiumTranslator::directPairs() const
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

std::optional<std::string> ApertiumTranslator::translate(const std::string& source, const std::string& target,
                                                         std::string_view text)
{
    const auto steps = route(source, target);
    if (steps.empty())
        return std::nullopt;
    std::string current(text);
    for (const auto& step : steps)
    {
        auto result = pipeline(step.first, step.second)->translate(current);
        if (!result)
            return std::nullopt;
        current = std::move(*result);
    }
    stopSurplusPipelines();
    return tidySpaces(text, std::move(current));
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
