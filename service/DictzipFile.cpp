/*
 * Reads byte ranges of the uncompressed text of a dictzip file, which is a gzip file whose extra
 * field holds an "RA" table of compressed chunk sizes. open() maps the file, checks the gzip
 * header and builds the offset of each chunk. read() must come after a successful open(). It turns
 * a range into chunk numbers, and chunk() inflates each chunk on its own. The most recently used
 * inflated chunks are kept in a list guarded by cacheLock, so lookups from several threads can
 * share them.
 */
#include "DictzipFile.h"

#include <cstring>
#include <zlib.h>

namespace polyglade
{
namespace
{
bool readExactly(std::string_view file, uint64_t offset, void* buffer, size_t length)
{
    // The check avoids computing offset + length, which could overflow.
    if (offset > file.size() || length > file.size() - offset)
        return false;
    // An empty extra field leaves an empty buffer whose data() may be null, which memcpy
    // must not be given even for no bytes.
    if (length == 0)
        return true;
    std::memcpy(buffer, file.data() + offset, length);
    return true;
}

unsigned le16(const unsigned char* p)
{
    // gzip stores its numbers little-endian.
    return p[0] | (p[1] << 8);
}
}

DictzipFile::~DictzipFile() = default;

bool DictzipFile::open(const std::string& path)
{
    // Mapped, like the index: only the compressed chunks a lookup inflates are read.
    if (!mapped.open(path))
        return false;
    const std::string_view fd = mapped.text();
    const auto fileSize = static_cast<uint64_t>(fd.size());

    // The fixed gzip header: magic bytes, method (8 is deflate), flags and time. The extra field's
    // length sits at bytes 10 and 11.
    unsigned char header[12];
    if (!readExactly(fd, 0, header, sizeof header))
        return false;
    const unsigned flags = header[3];
    constexpr unsigned fhcrc = 2, fextra = 4, fname = 8, fcomment = 16;
    // Without an extra field there is no chunk table, so the file cannot be read at random.
    if (header[0] != 0x1f || header[1] != 0x8b || header[2] != 8 || (flags & fextra) == 0)
        return false;

    const unsigned extraLength = le16(header + 10);
    std::vector<unsigned char> extra(extraLength);
    if (!readExactly(fd, 12, extra.data(), extra.size()))
        return false;
    uint64_t position = 12 + extraLength;

    // Subfields: two id bytes, a two-byte length, the data. The random-access one is "RA".
    bool found = false;
    for (size_t i = 0; i + 4 <= extra.size();)
    {
        const unsigned length = le16(&extra[i + 2]);
        // A subfield that claims more bytes than the field holds makes the whole file rejected.
        if (i + 4 + length > extra.size())
            return false;
        if (extra[i] == 'R' && extra[i + 1] == 'A' && length >= 6)
        {
            const unsigned char* ra = &extra[i + 4];
            const unsigned version = le16(ra);
            chunkLength = le16(ra + 2);
            const unsigned count = le16(ra + 4);
            // The table must hold all `count` sizes, each two bytes after the six header bytes.
            if (version != 1 || chunkLength == 0 || length < 6 + 2 * count)
                return false;
            for (unsigned c = 0; c < count; ++c)
                chunkSizes.push_back(le16(ra + 6 + 2 * c));
            found = true;
        }
        i += 4 + length;
    }
    if (!found)
        return false;

    // Skip the optional zero-terminated name and comment, and the header checksum.
    for (unsigned field : {fname, fcomment})
    {
        if ((flags & field) == 0)
            continue;
        // Starting at 1 enters the loop; it reads through the terminating zero.
        unsigned char c = 1;
        while (c != 0)
        {
            if (!readExactly(fd, position, &c, 1))
                return false;
            ++position;
        }
    }
    if (flags & fhcrc)
        position += 2;

    // The chunks lie back to back after the header. With sizes 300 and 250 and a header ending at
    // 40, the offsets are 40 and 340.
    for (uint32_t size : chunkSizes)
    {
        chunkOffsets.push_back(position);
        position += size;
    }
    // A table that reaches past the end of the file is rejected, so chunk() never reads outside
    // the mapping.
    return position <= fileSize;
}

std::shared_ptr<const std::string> DictzipFile::chunk(size_t index)
{
    {
        std::lock_guard lock(cacheLock);
        // This is a linear search; a hit is moved to the front to mark it as most recently used.
        for (auto it = cache.begin(); it != cache.end(); ++it)
            if (it->first == index)
            {
                cache.splice(cache.begin(), cache, it);
                return it->second;
            }
    }

    std::vector<unsigned char> compressed(chunkSizes[index]);
    if (!readExactly(mapped.text(), chunkOffsets[index], compressed.data(), compressed.size()))
        return nullptr;

    // No chunk inflates to more than chunkLength bytes; the last one may give fewer, hence the
    // resize below.
    auto text = std::make_shared<std::string>(chunkLength, '\0');
    z_stream stream{};
    // A window of -15 selects raw deflate, because a chunk is a piece of the gzip body with no
    // header of its own.
    if (inflateInit2(&stream, -15) != Z_OK)
        return nullptr;
    stream.next_in = compressed.data();
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(text->data());
    stream.avail_out = static_cast<uInt>(text->size());
    // Each chunk ends with a full flush, not with the end of the stream.
    const int status = inflate(&stream, Z_SYNC_FLUSH);
    const size_t produced = text->size() - stream.avail_out;
    inflateEnd(&stream);
    // Z_BUF_ERROR is accepted because a chunk that exactly fills the buffer can end with no
    // progress left to make.
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
        return nullptr;
    text->resize(produced);

    std::lock_guard lock(cacheLock);
    cache.emplace_front(index, text);
    // The least recently used chunk falls off the back once the list exceeds cachedChunks.
    if (cache.size() > cachedChunks)
        cache.pop_back();
    return text;
}

std::optional<std::string> DictzipFile::read(uint64_t offset, uint64_t length)
{
    // Fails before open() has succeeded.
    if (mapped.text().empty() || chunkLength == 0)
        return std::nullopt;
    std::string result;
    uint64_t position = offset;
    const uint64_t end = offset + length;
    if (end < offset)
        return std::nullopt;
    while (position < end)
    {
        // With chunks of 1000 bytes, offset 2500 and length 800 take 500 bytes from chunk 2
        // starting at 500. The next 300 bytes come from chunk 3 starting at 0.
        const uint64_t index = position / chunkLength;
        if (index >= chunkOffsets.size())
            return std::nullopt;
        const auto text = chunk(static_cast<size_t>(index));
        if (!text)
            return std::nullopt;
        const uint64_t inChunk = position - index * chunkLength;
        // An offset past the inflated end of a short chunk cannot be served, and the read fails
        // rather than returning part of the range.
        if (inChunk >= text->size())
            return std::nullopt;
        const uint64_t take = std::min<uint64_t>(end - position, text->size() - inChunk);
        result.append(*text, static_cast<size_t>(inChunk), static_cast<size_t>(take));
        position += take;
    }
    return result;
}
}
