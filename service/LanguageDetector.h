#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace polyglade
{
// Language detection with CLD2, answering only with the catalog's languages. Stateless and
// thread-safe.
class LanguageDetector
{
public:
    struct Result
    {
        std::string language; // catalog spelling; empty when nothing could be told
        bool isReliable = false;
        double confidence = 0.0; // share of the text in that language, 0..1
    };

    // text must be valid UTF-8. userLanguages (catalog codes: the user's source, target and
    // interface languages) weigh in: a text that could be one of them or a close relative
    // is taken to be theirs.
    static Result detect(std::string_view text, const std::vector<std::string>& userLanguages = {});

    // Languages that short texts confuse: an answer of language is reliable only when it
    // still wins with each relative favoured (strongly: favoured as much as a user language).
    struct Relatives
    {
        std::string language;
        std::vector<std::string> relatives;
        bool strongly = false;
    };
    static const std::vector<Relatives>& closeLanguages();
};
}
