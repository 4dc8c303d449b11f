/*
 * Chooses an engine for each translation request and turns its result into an Outcome carrying
 * either text or an HTTP status with a message for the user. translate() asks whether the offline
 * and online engines serve the direction, then calls askOnline, askOffline or neither. askOnline
 * rejects online replies that are not UTF-8 and strips NUL bytes from them. askOffline maps the
 * sentence engine's result kinds to statuses. noEngineMessage gives the 400 text for a direction
 * no engine serves.
 */
#include "TranslationEngines.h"

#include "LanguageCodes.h"
#include "Utf8.h"

#include <algorithm>

namespace polyglade
{
TranslationEngines::TranslationEngines(SentenceEngine& o, std::unique_ptr<OnlineEngine> e,
                                       OnlineEngineSettings::Use u)
    : offline(o), online(std::move(e)), use(u)
{
}

std::string TranslationEngines::noEngineMessage(const std::string& source, const std::string& target,
                                                const OnlineEngine* online)
{
    // The languages' English names, joined by the separator, are used in every message.
    const std::string direction = englishLanguageName(source) + " \xE2\x86\x92 " + englishLanguageName(target);
    if (online == nullptr)
#ifdef POLYGLADE_ONLINE_ENGINES
        return "No offline engine for " + direction + ". Choose an online engine in the settings file.";
#else
        return "No offline engine for " + direction + ".";
#endif
    return "Neither an offline engine nor the online engine (" + online->name() + ") translates " + direction + ".";
}

TranslationEngines::Outcome TranslationEngines::translate(const std::string& source, const std::string& target,
                                                          std::string_view text,
                                                          SentenceEngine::Clock::time_point deadline)
{
    const bool offlineServes = offline.canTranslate(source, target);
    const bool onlineServes = online && online->serves(source, target);
    // Online goes first when the user chose "always", or when it is the only engine that serves.
    // For example, with "always" and both engines serving, a failed online request falls through
    // to offline; with only online serving, its failure status is returned unchanged.
    if (onlineServes && (use == OnlineEngineSettings::Use::always || !offlineServes))
    {
        auto outcome = askOnline(source, target, text);
        // A preferred online engine that fails still leaves the offline one.
        if (outcome.text || !offlineServes)
            return outcome;
    }
    if (offlineServes)
        return askOffline(source, target, text, deadline);
    return {std::nullopt, 400, noEngineMessage(source, target, online.get())};
}

TranslationEngines::Outcome TranslationEngines::askOnline(const std::string& source, const std::string& target,
                                                          std::string_view text)
{
    auto result = online->translate(source, target, text);
    // A reply that is not UTF-8 is turned into a 502, whatever status the online engine reported.
    if (result.text && !isValidUtf8(*result.text))
        return {std::nullopt, 502, "The online engine (" + online->name() + ") answered with text that is not UTF-8."};
    // NUL bytes are removed, so the answer keeps the same no-NUL rule that applies to the input.
    if (result.text && result.text->find('\0') != std::string::npos)
        result.text->erase(std::remove(result.text->begin(), result.text->end(), '\0'), result.text->end());
    return {std::move(result.text), result.status, std::move(result.details)};
}

TranslationEngines::Outcome TranslationEngines::askOffline(const std::string& source, const std::string& target,
                                                           std::string_view text,
                                                           SentenceEngine::Clock::time_point deadline)
{
    auto result = offline.translate(source, target, text, deadline);
    switch (result.outcome)
    {
        case SentenceEngine::Result::Outcome::translated:
            return {std::move(result.text), 200, {}};
        case SentenceEngine::Result::Outcome::noRoute:
            return {std::nullopt, 400, noEngineMessage(source, target, online.get())};
        case SentenceEngine::Result::Outcome::tooSlow:
            // The client gives up after 30 s and then blames the connection.
            return {std::nullopt, 504, "the translation took too long; please try a shorter text"};
        // A failure, or any result kind not listed above, ends in the generic 500.
        case SentenceEngine::Result::Outcome::failed:
            break;
    }
    return {std::nullopt, 500, "the translation engine failed; please try again"};
}
}
