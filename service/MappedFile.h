#pragma once
#include <string>
#include <string_view>

namespace polyglade
{
// A whole file mapped read-only into memory. Pages are read on first touch only, so a large
// index costs resident memory only for the parts a lookup visits.
class MappedFile
{
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;

    // False when the file cannot be opened or mapped; an empty file maps to empty text.
    bool open(const std::string& path);
    std::string_view text() const { return {data, size}; }

private:
    void close();
    const char* data = nullptr;
    size_t size = 0;
};
}
