#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace polyglade
{
// Which online engine to use, where it is and its key. They reach the service in a file
// only its user can read (the key must not show on a command line or in a process
// listing), one "name = value" a line:
//
//     engine = libretranslate      (or deepl)
//     address = https://translate.example.org
//     key = ...                    (optional for LibreTranslate)
//     use = missing                (only for what no offline engine serves; "always": for all)
//     timeout = 10                 (seconds)
struct OnlineEngineSettings
{
    enum class Use
    {
        missing,
        always
    };

    std::string engine; // "libretranslate", "deepl"
    std::string address;
    std::string key;
    Use use = Use::missing;
    std::chrono::milliseconds timeout{10000};

    // Reads and checks the file: refused when others may read it, when it is not a regular
    // file of this user, or when a line cannot be understood. Errors never quote the key.
    static std::optional<OnlineEngineSettings> load(const std::string& path, std::string& error);
    // The text of such a file (also checks the values); nothing with an error otherwise.
    static std::optional<OnlineEngineSettings> parse(std::string_view text, std::string& error);
};
}
