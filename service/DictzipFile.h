#pragma once
#include "MappedFile.h"

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace polyglade
{
// Random access into a dictzip file (gzip with an "RA" extra field that lists the sizes of
// independently deflated chunks). A read inflates only the chunks it touches and keeps the
// last few in a small cache. Thread-safe.
class DictzipFile
{
public:
    DictzipFile() = default;
    ~DictzipFile();
    DictzipFile(const DictzipFile&) = delete;
    DictzipFile& operator=(const DictzipFile&) = delete;

    // False when the file is missing or is not a dictzip file.
    bool open(const std::string& path);

    // length bytes of the uncompressed text from offset, or nothing when the range lies
    // outside the data or a chunk is damaged.
    std::optional<std::string> read(uint64_t offset, uint64_t length);

    uint64_t uncompressedSize() const { return chunkLength * chunkOffsets.size(); }

    static constexpr size_t cachedChunks = 8;

private:
    std::shared_ptr<const std::string> chunk(size_t index);

    MappedFile mapped;
    uint64_t chunkLength = 0;
    std::vector<uint64_t> chunkOffsets; // file offset of each chunk
    std::vector<uint32_t> chunkSizes;   // compressed size of each chunk

    std::mutex cacheLock;
    std::list<std::pair<size_t, std::shared_ptr<const std::string>>> cache; // most recent first
};
}
