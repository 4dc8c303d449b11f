/*
 * Finds a resource compiled into the program's own executable by numeric id and returns its bytes,
 * which stay loaded while the module does.
 */
#include "presentation/ResourceImage.h"
#include <cstring>
#include <windows.h>

namespace polyglade::detail
{
bool platformFindResource(int id, const char* type, const void*& data, uint32_t& size)
{
    const auto module = GetModuleHandleW(nullptr);
    HRSRC found = nullptr;
    // The names "RCDATA" and "ICON" map to the standard types; any other name is passed on as a
    // custom type string.
    if (std::strcmp(type, "RCDATA") == 0)
        found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    else if (std::strcmp(type, "ICON") == 0)
        found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
    else
        found = FindResourceW(module, MAKEINTRESOURCEW(id), juce::String(type).toWideCharPointer());
    if (found == nullptr)
        return false;
    size = SizeofResource(module, found);
    if (size == 0)
        return false;
    auto loaded = LoadResource(module, found);
    data = loaded != nullptr ? LockResource(loaded) : nullptr;
    return data != nullptr;
}
}
