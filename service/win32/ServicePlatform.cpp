#include "DictionaryLibrary.h"
#include "SentenceEngine.h"

#include <windows.h>

#include <filesystem>

namespace polyglade
{
namespace
{
// No offline sentence engine is built for Windows yet: a sentence goes to the online engine
// the user configured, or else gets the service's "no engine for this pair" answer, while
// detection and the dictionary work as on Linux. An offline engine built for Windows one
// day comes in through makeSentenceEngine below and nowhere else.
class NoSentenceEngine : public SentenceEngine
{
public:
    std::vector<Pair> directPairs() const override { return {}; }
    bool canTranslate(const std::string&, const std::string&) const override { return false; }
    Result translate(const std::string&, const std::string&, std::string_view, Clock::time_point) override
    {
        return {Result::Outcome::noRoute, {}};
    }
    bool warm(const std::string&, const std::string&) override { return false; }
    void rest(Clock::time_point) override {}
    size_t memoryInUse() override { return 0; }
    std::vector<int> processIds() override { return {}; }
    std::string name() const override { return "none on Windows"; }
};

std::filesystem::path programFolder()
{
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    return std::filesystem::path(std::wstring(path, length)).parent_path();
}
}

std::string DictionaryLibrary::defaultFolder()
{
    const auto utf8 = (programFolder() / "data" / "dictd").u8string();
    return std::string(utf8.begin(), utf8.end());
}

std::unique_ptr<SentenceEngine> makeSentenceEngine(const std::string&, const SentenceEngine::Resting&)
{
    return std::make_unique<NoSentenceEngine>();
}
}
