#pragma once
#include "OnlineEngine.h"

namespace polyglade
{
// LibreTranslate's API (the open-source server a team can run on its own machines):
// POST <address>/translate with {"q","source","target","format","api_key"}, answered
// with {"translatedText": ...} or {"error": ...}.
class LibreTranslateEngine : public OnlineEngine
{
public:
    LibreTranslateEngine(std::string address, std::string key, std::chrono::milliseconds timeout);

    std::string name() const override { return "LibreTranslate"; }
    bool serves(const std::string& source, const std::string& target) const override;
    Result translate(const std::string& source, const std::string& target, std::string_view text) override;

    // The server's code for a catalog code ("iw" -> "he", "zh-CN" -> "zh"), "" for none.
    static std::string languageCode(const std::string& catalogCode);

private:
    const std::string address;
    const std::string key;
    const std::chrono::milliseconds timeout;
};
}
