#include "presentation/FontCollection.h"
#include <cstdint>
#include <cstring>

namespace polyglade
{
namespace
{
// Big-endian reads from font bytes, bounds checked by the callers.
std::uint32_t be32(const std::uint8_t* p)
{
    return ((std::uint32_t) p[0] << 24) | ((std::uint32_t) p[1] << 16) | ((std::uint32_t) p[2] << 8) | p[3];
}

std::uint16_t be16(const std::uint8_t* p)
{
    return (std::uint16_t) ((p[0] << 8) | p[1]);
}

// The offset of a collection face's table directory, or 0.
std::uint32_t faceDirectory(const std::uint8_t* bytes, size_t size, int index)
{
    if (size < 12 || std::memcmp(bytes, "ttcf", 4) != 0)
        return 0;
    const auto count = be32(bytes + 8);
    if (index < 0 || (std::uint32_t) index >= count || 12 + 4 * (size_t) count > size)
        return 0;
    const auto directory = be32(bytes + 12 + 4 * (size_t) index);
    if ((size_t) directory + 12 > size)
        return 0;
    const auto tables = be16(bytes + directory + 4);
    if ((size_t) directory + 12 + 16 * (size_t) tables > size)
        return 0;
    return directory;
}

juce::String decodeName(const std::uint8_t* text, size_t length, int platform)
{
    if (platform == 3 || platform == 0)
    {
        juce::String name;
        for (size_t i = 0; i + 1 < length; i += 2)
            name += juce::String::charToString((juce::juce_wchar) be16(text + i));
        return name;
    }
    return juce::String(reinterpret_cast<const char*>(text), length);
}
}

int collectionFaceCount(const void* data, size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (bytes == nullptr || size < 12 || std::memcmp(bytes, "ttcf", 4) != 0)
        return 0;
    const auto count = be32(bytes + 8);
    return 12 + 4 * (size_t) count <= size ? (int) count : 0;
}

bool collectionFaceNames(const void* data, size_t size, int index, juce::String& family, juce::String& style)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const auto directory = faceDirectory(bytes, size, index);
    if (directory == 0)
        return false;

    const auto tables = be16(bytes + directory + 4);
    for (int t = 0; t < tables; ++t)
    {
        const auto* record = bytes + directory + 12 + 16 * t;
        if (std::memcmp(record, "name", 4) != 0)
            continue;
        const size_t offset = be32(record + 8), length = be32(record + 12);
        if (offset + length > size || length < 6)
            return false;
        const auto* name = bytes + offset;
        const auto count = be16(name + 2);
        const size_t strings = offset + be16(name + 4);
        if (6 + 12 * (size_t) count > length)
            return false;

        // Best first: Windows Unicode in US English, any Windows Unicode, Macintosh Roman.
        int familyRank = 0, styleRank = 0;
        for (int i = 0; i < count; ++i)
        {
            const auto* entry = name + 6 + 12 * i;
            const int platform = be16(entry), encoding = be16(entry + 2), language = be16(entry + 4);
            const int nameId = be16(entry + 6);
            const size_t textLength = be16(entry + 8), textOffset = strings + be16(entry + 10);
            if ((nameId != 1 && nameId != 2) || textOffset + textLength > size)
                continue;
            int rank = 0;
            if (platform == 3 && (encoding == 1 || encoding == 0))
                rank = language == 0x409 ? 3 : 2;
            else if (platform == 1 && encoding == 0)
                rank = 1;
            auto& best = nameId == 1 ? familyRank : styleRank;
            if (rank > best)
            {
                best = rank;
                (nameId == 1 ? family : style) = decodeName(bytes + textOffset, textLength, platform);
            }
        }
        return familyRank > 0;
    }
    return false;
}

juce::MemoryBlock extractCollectionFace(const void* data, size_t size, int index)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const auto directory = faceDirectory(bytes, size, index);
    if (directory == 0)
        return {};

    const int tables = be16(bytes + directory + 4);
    const size_t headerSize = 12 + 16 * (size_t) tables;
    size_t total = headerSize;
    for (int t = 0; t < tables; ++t)
    {
        const auto* record = bytes + directory + 12 + 16 * t;
        const size_t offset = be32(record + 8), length = be32(record + 12);
        if (offset + length > size)
            return {};
        total += (length + 3) & ~(size_t) 3;
    }

    juce::MemoryBlock face(total, true);
    auto* out = static_cast<std::uint8_t*>(face.getData());
    std::memcpy(out, bytes + directory, headerSize);
    size_t position = headerSize;
    for (int t = 0; t < tables; ++t)
    {
        const auto* record = bytes + directory + 12 + 16 * t;
        const size_t offset = be32(record + 8), length = be32(record + 12);
        auto* newRecord = out + 12 + 16 * t;
        newRecord[8] = (std::uint8_t) (position >> 24);
        newRecord[9] = (std::uint8_t) (position >> 16);
        newRecord[10] = (std::uint8_t) (position >> 8);
        newRecord[11] = (std::uint8_t) position;
        std::memcpy(out + position, bytes + offset, length);
        position += (length + 3) & ~(size_t) 3;
    }
    return face;
}

juce::Array<juce::File> FontCollection::folders()
{
    juce::Array<juce::File> folders;
#ifdef _WIN32
    folders.add(juce::File::getSpecialLocation(juce::File::windowsSystemDirectory).getParentDirectory().getChildFile("Fonts"));
    // Under Wine the Linux system's font folder is reachable through drive Z:.
    folders.add(juce::File("Z:\\usr\\share\\fonts"));
#else
    folders.add(juce::File("/usr/share/fonts"));
    folders.add(juce::File("/usr/local/share/fonts"));
    folders.add(juce::File("~/.local/share/fonts"));
    folders.add(juce::File("~/.fonts"));
#endif
    return folders;
}

const std::vector<CollectionFace>& FontCollection::faces()
{
    std::lock_guard<std::mutex> guard(lock);
    if (scanned)
        return found;
    scanned = true;

    for (const auto& folder : folders())
    {
        if (!folder.isDirectory())
            continue;
        for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*.ttc;*.TTC", juce::File::findFiles))
        {
            juce::MemoryMappedFile mapped(entry.getFile(), juce::MemoryMappedFile::readOnly);
            if (mapped.getData() == nullptr)
                continue;
            const int count = collectionFaceCount(mapped.getData(), mapped.getSize());
            for (int i = 0; i < count; ++i)
            {
                CollectionFace face { entry.getFile(), i, {}, {} };
                if (collectionFaceNames(mapped.getData(), mapped.getSize(), i, face.family, face.style))
                    found.push_back(face);
            }
        }
    }
    return found;
}
}
