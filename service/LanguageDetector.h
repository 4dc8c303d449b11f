#pragma once
#include <string>
#include <string_view>

namespace polyglade
{
// Language detection with CLD2. Stateless and thread-safe.
class LanguageDetector
{
public:
    struct Result
    {
        std::string language; // catalog spelling; empty when nothing could be told
        bool isReliable = false;
        double confidence = 0.0; // share of the text in that language, 0..1
    };

    // text must be valid UTF-8.
    static Result detect(std::string_view text);
};
}
