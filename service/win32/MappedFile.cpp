/*
 * Maps a whole disk file read-only into memory as data and size, and close undoes it. open first
 * closes any earlier mapping, so one object holds at most one view. An empty file succeeds with
 * data null and size 0, and every failure leaves the object in that same state.
 */
#include "MappedFile.h"

#include <windows.h>

namespace polyglade
{
bool MappedFile::open(const std::string& path)
{
    close();
    // Paths are UTF-8 throughout the service.
    const int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, nullptr, 0);
    // This first call only measures. Its length counts the terminating null, so widePath gets one
    // extra null that c_str ignores.
    if (wideLength <= 0)
        return false;
    std::wstring widePath(static_cast<size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, widePath.data(), wideLength);

    const HANDLE file = CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER fileSize{};
    if (!GetFileSizeEx(file, &fileSize) || GetFileType(file) != FILE_TYPE_DISK ||
        static_cast<unsigned long long>(fileSize.QuadPart) > SIZE_MAX)
    {
        CloseHandle(file);
        return false;
    }
    // An empty file is handled here, apart from the rest, because an empty file cannot be mapped.
    if (fileSize.QuadPart == 0)
    {
        CloseHandle(file);
        return true;
    }
    const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    CloseHandle(file);
    if (mapping == nullptr)
        return false;
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    // The view keeps the mapping alive.
    CloseHandle(mapping);
    if (view == nullptr)
        return false;
    data = static_cast<const char*>(view);
    size = static_cast<size_t>(fileSize.QuadPart);
    return true;
}

void MappedFile::close()
{
    if (data != nullptr)
        UnmapViewOfFile(data);
    data = nullptr;
    size = 0;
}
}
