#pragma once
#include <mutex>
#include <string>
#include <vector>

namespace polyglade
{
// The languages the user has lately asked translations and dictionary pages from and into:
// the service's picture of the user's own languages, which detection lets weigh in. A
// local service has one user; requests do not carry the interface language.
class RecentLanguages
{
public:
    // Catalog codes only; the newest first, at most `kept` of them.
    void remember(const std::string& code);
    std::vector<std::string> list() const;

    static constexpr size_t kept = 4;

private:
    mutable std::mutex lock;
    std::vector<std::string> codes;
};
}
