#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace polyglade
{
struct OnlineEngineSettings;

// A translation server somewhere else, asked for the directions no offline engine serves
// (or for all of them, when the user prefers it). Detection and dictionaries never leave the
// machine. Implementations are thread-safe: requests run on several workers at once.
class OnlineEngine
{
public:
    struct Result
    {
        std::optional<std::string> text;
        int status = 0;      // with no text: the HTTP status the service answers with
        std::string details; // with no text: what a user is told, in plain words
    };

    virtual ~OnlineEngine() = default;

    // "LibreTranslate", "DeepL": the name a user knows it by.
    virtual std::string name() const = 0;
    // Whether the server knows both catalog languages.
    virtual bool serves(const std::string& source, const std::string& target) const = 0;
    // source and target are catalog codes; text is valid UTF-8.
    virtual Result translate(const std::string& source, const std::string& target, std::string_view text) = 0;

    // The engine the settings name, or nullptr when they name none.
    static std::unique_ptr<OnlineEngine> create(const OnlineEngineSettings& settings);

protected:
    struct Reply
    {
        long status = 0;      // 0: no HTTP answer at all
        bool timedOut = false;
        std::string body;
        std::string error;    // the transport's reason when there is no answer
    };
    // One POST. The headers may carry the key: they are never logged or put in an error.
    static Reply post(const std::string& url, const std::vector<std::string>& headers, const std::string& body,
                      const std::string& contentType, std::chrono::milliseconds timeout);
    // The readable failure for an answer other than 200, or for none at all.
    Result failure(const Reply& reply, std::string_view serverMessage) const;
};
}
