/*
 * Finds the file bytes of an installed face through GDI by selecting a font of that family into a
 * memory device context and copying its data out, the whole collection when the face sits in one.
 * In a collection, the face index comes from matching the name table GDI chose against each face's
 * own name table in the copied bytes.
 */
#include "presentation/FontFileData.h"
#include <cstdint>
#include <cstring>
#include <windows.h>

namespace polyglade
{
bool FontFileData::platformFind(const juce::String& family, const juce::String& style, Face& face)
{
    const bool bold = style.containsIgnoreCase("Bold");
    const bool italic = style.containsIgnoreCase("Italic") || style.containsIgnoreCase("Oblique");
    // A negative height asks for a character height; the style words only choose weight and slant.
    auto font = CreateFontW(-1000, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic ? TRUE : FALSE, FALSE, FALSE,
                            DEFAULT_CHARSET, OUT_OUTLINE_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                            DEFAULT_PITCH, family.toWideCharPointer());
    if (font == nullptr)
        return false;
    auto dc = CreateCompatibleDC(nullptr);
    auto old = SelectObject(dc, font);

    bool found = false;
    // A face of a collection: the whole collection, then which face it is.
    const DWORD collectionTag = 0x66637474; // 'ttcf', bytes reversed
    // A null buffer returns only the size; an error or zero here means the face is not in a
    // collection.
    DWORD size = GetFontData(dc, collectionTag, 0, nullptr, 0);
    const bool collection = size != GDI_ERROR && size > 0;
    if (!collection)
        size = GetFontData(dc, 0, 0, nullptr, 0);
    if (size != GDI_ERROR && size > 0)
    {
        face.bytes.setSize(size);
        // True only when every byte arrives; index 0 stays when no face matches or the name table
        // cannot be read.
        found = GetFontData(dc, collection ? collectionTag : 0, 0, face.bytes.getData(), size) == size;
        face.index = 0;
        if (found && collection)
        {
            // The face whose name table GDI selected: compare with each face's own tables.
            DWORD nameSize = GetFontData(dc, 0x656D616E /* 'name' */, 0, nullptr, 0);
            juce::MemoryBlock name;
            if (nameSize != GDI_ERROR && nameSize > 0)
            {
                name.setSize(nameSize);
                GetFontData(dc, 0x656D616E, 0, name.getData(), nameSize);
                const auto* bytes = static_cast<const std::uint8_t*>(face.bytes.getData());
                auto be32 = [&](size_t at) {
                    return ((DWORD) bytes[at] << 24) | ((DWORD) bytes[at + 1] << 16) | ((DWORD) bytes[at + 2] << 8) | bytes[at + 3];
                };
                // The collection header gives the face count at byte 8 and one face offset per
                // face from byte 12; each face lists its table count at offset 4, then 16-byte
                // records holding the tag, the offset at 8 and the length at 12.
                const DWORD count = size >= 12 ? be32(8) : 0;
                for (DWORD i = 0; i < count && 12 + 4 * (size_t) i + 4 <= size; ++i)
                {
                    const size_t directory = be32(12 + 4 * i);
                    if (directory + 12 > size)
                        break;
                    const int tables = (bytes[directory + 4] << 8) | bytes[directory + 5];
                    for (int t = 0; t < tables && directory + 12 + 16 * (size_t) t + 16 <= size; ++t)
                    {
                        const size_t record = directory + 12 + 16 * (size_t) t;
                        if (std::memcmp(bytes + record, "name", 4) != 0)
                            continue;
                        const size_t offset = be32(record + 8), length = be32(record + 12);
                        // When several faces have identical name tables, the last one wins.
                        if (length == nameSize && offset + length <= size
                            && std::memcmp(bytes + offset, name.getData(), length) == 0)
                            face.index = (int) i;
                    }
                }
            }
        }
    }

    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    return found;
}
}
