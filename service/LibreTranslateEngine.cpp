/*
 * Adapts the OnlineEngine interface to a LibreTranslate server. Catalog codes are mapped to the
 * server's own codes, and a JSON request is posted to address + "/translate" through the shared
 * post() helper. The JSON answer becomes either the translated text or a readable failure built by
 * failure().
 */
#include "LibreTranslateEngine.h"

#include "LanguageCodes.h"

#include <nlohmann/json.hpp>

namespace polyglade
{
LibreTranslateEngine::LibreTranslateEngine(std::string a, std::string k, std::chrono::milliseconds t)
    : address(std::move(a)), key(std::move(k)), timeout(t)
{
}

std::string LibreTranslateEngine::languageCode(const std::string& code)
{
    // A code outside the catalog maps to "", which serves() reads as a language the server does
    // not know.
    if (!isCatalogCode(code))
        return {};
    if (code == "iw")
        return "he";
    if (code == "zh-CN")
        return "zh";
    if (code == "zh-TW")
        return "zt";
    if (code == "no")
        return "nb";
    return code;
}

bool LibreTranslateEngine::serves(const std::string& source, const std::string& target) const
{
    // Which models a server has installed is its own business; it says so in its answer.
    return !languageCode(source).empty() && !languageCode(target).empty();
}

OnlineEngine::Result LibreTranslateEngine::translate(const std::string& source, const std::string& target,
                                                     std::string_view text)
{
    nlohmann::json request = {{"q", std::string(text)},
                              {"source", languageCode(source)},
                              {"target", languageCode(target)},
                              {"format", "text"}};
    if (!key.empty())
        request["api_key"] = key;
    const auto reply = post(address + "/translate", {"Accept: application/json"}, request.dump(), "application/json",
                            timeout);
    // Parsing with exceptions off yields a discarded value instead of throwing on a body that is
    // not JSON, so the checks below simply fail and the answer goes to failure().
    const auto answer = nlohmann::json::parse(reply.body, nullptr, false);
    if (reply.status == 200 && answer.is_object() && answer.contains("translatedText") &&
        answer["translatedText"].is_string())
        return {answer["translatedText"].get<std::string>(), 200, {}};
    std::string message;
    // The server's own error text is passed on only when it is a string; failure() still ranks a
    // key refusal or quota status above it.
    if (answer.is_object() && answer.contains("error") && answer["error"].is_string())
        message = answer["error"].get<std::string>();
    return failure(reply, message);
}
}
