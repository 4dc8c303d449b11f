/*
 * Looks a resource up in the table linked into the program, which ends at an entry with no type;
 * the first entry matching both id and type wins.
 */
#include "presentation/ResourceImage.h"
#include "presentation/ResourceTable.h"
#include <cstring>

namespace polyglade::detail
{
bool platformFindResource(int id, const char* type, const void*& data, uint32_t& size)
{
    for (auto* entry = polygladeResourceTable; entry->type != nullptr; ++entry)
    {
        if (entry->id == id && std::strcmp(entry->type, type) == 0)
        {
            data = entry->begin;
            size = (uint32_t) (entry->end - entry->begin);
            return true;
        }
    }
    return false;
}
}
