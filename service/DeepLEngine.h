#pragma once
#include "OnlineEngine.h"

namespace polyglade
{
// DeepL's API v2: POST <address>/v2/translate with the key in the Authorization header and
// {"text":[...],"source_lang","target_lang"}, answered with {"translations":[{"text"}]} or
// {"message": ...}. Free keys use api-free.deepl.com, paid ones api.deepl.com.
class DeepLEngine : public OnlineEngine
{
public:
    DeepLEngine(std::string address, std::string key, std::chrono::milliseconds timeout);

    std::string name() const override { return "DeepL"; }
    bool serves(const std::string& source, const std::string& target) const override;
    Result translate(const std::string& source, const std::string& target, std::string_view text) override;

    // DeepL's code for a catalog code as a source or as a target ("en" -> "EN" / "EN-US"),
    // "" when DeepL does not have the language.
    static std::string languageCode(const std::string& catalogCode, bool asTarget);

private:
    const std::string address;
    const std::string key;
    const std::chrono::milliseconds timeout;
};
}
