/*
 * Turns catalog language codes into DeepL's codes and sends one text per request to DeepL's
 * translate endpoint as JSON. It returns the first translation in the reply, or hands the reply
 * and any message in it to failure(). serves() and translate() share languageCode(), so a pair is
 * served only when both codes map to something.
 */
#include "DeepLEngine.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace polyglade
{
DeepLEngine::DeepLEngine(std::string a, std::string k, std::chrono::milliseconds t)
    : address(std::move(a)), key(std::move(k)), timeout(t)
{
}

std::string DeepLEngine::languageCode(const std::string& code, bool asTarget)
{
    // Codes that DeepL spells the same as a source and as a target, mostly the catalog code in
    // capitals; "no" becomes "NB".
    static const std::pair<const char*, const char*> plain[] = {
        {"ar", "AR"}, {"bg", "BG"}, {"cs", "CS"}, {"da", "DA"}, {"de", "DE"}, {"el", "EL"}, {"es", "ES"},
        {"et", "ET"}, {"fi", "FI"}, {"fr", "FR"}, {"hu", "HU"}, {"id", "ID"}, {"it", "IT"}, {"ja", "JA"},
        {"ko", "KO"}, {"lt", "LT"}, {"lv", "LV"}, {"nl", "NL"}, {"no", "NB"}, {"pl", "PL"}, {"ro", "RO"},
        {"ru", "RU"}, {"sk", "SK"}, {"sl", "SL"}, {"sv", "SV"}, {"tr", "TR"}, {"uk", "UK"},
    };
    for (const auto& [catalog, deepl] : plain)
        if (code == catalog)
            return deepl;
    // These languages need a regional variant as a target but take the bare code as a source, for
    // example "zh-TW" gives "ZH" as source and "ZH-HANT" as target.
    if (code == "en")
        return asTarget ? "EN-US" : "EN";
    if (code == "pt")
        return asTarget ? "PT-PT" : "PT";
    if (code == "zh-CN")
        return asTarget ? "ZH-HANS" : "ZH";
    if (code == "zh-TW")
        return asTarget ? "ZH-HANT" : "ZH";
    // An empty code means DeepL lacks the language; serves() relies on this.
    return {};
}

bool DeepLEngine::serves(const std::string& source, const std::string& target) const
{
    return !languageCode(source, false).empty() && !languageCode(target, true).empty();
}

OnlineEngine::Result DeepLEngine::translate(const std::string& source, const std::string& target,
                                            std::string_view text)
{
    // DeepL takes a list of texts, so the one text goes as a one-element array.
    const nlohmann::json request = {{"text", {std::string(text)}},
                                    {"source_lang", languageCode(source, false)},
                                    {"target_lang", languageCode(target, true)}};
    const auto reply = post(address + "/v2/translate", {"Authorization: DeepL-Auth-Key " + key}, request.dump(),
                            "application/json", timeout);
    // Parsing without exceptions turns a body that is not JSON into a discarded value, so the
    // checks below fail instead of throwing.
    const auto answer = nlohmann::json::parse(reply.body, nullptr, false);
    if (reply.status == 200 && answer.is_object() && answer.contains("translations") &&
        answer["translations"].is_array() && !answer["translations"].empty())
    {
        const auto& first = answer["translations"][0];
        if (first.is_object() && first.contains("text") && first["text"].is_string())
            return {first["text"].get<std::string>(), 200, {}};
    }
    // The message stays empty when the body has none, for example after a failed connection.
    std::string message;
    if (answer.is_object() && answer.contains("message") && answer["message"].is_string())
        message = answer["message"].get<std::string>();
    return failure(reply, message);
}
}
