/*
 * Keeps a short most-recent-first list of catalog codes under a mutex; remember() moves a repeated
 * code to the front instead of duplicating it.
 */
#include "RecentLanguages.h"

#include "LanguageCodes.h"

#include <algorithm>

namespace polyglade
{
void RecentLanguages::remember(const std::string& code)
{
    if (!isCatalogCode(code))
        return;
    std::lock_guard guard(lock);
    codes.erase(std::remove(codes.begin(), codes.end(), code), codes.end());
    codes.insert(codes.begin(), code);
    if (codes.size() > kept)
        codes.resize(kept);
}

std::vector<std::string> RecentLanguages::list() const
{
    std::lock_guard guard(lock);
    return codes;
}
}
