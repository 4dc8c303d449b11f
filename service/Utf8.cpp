/*
 * Converts between UTF-8 bytes and code points. decodeOne is the one strict decoder: isValidUtf8
 * walks the text with it and stops at the first bad sequence, and decodeUtf8 collects what it
 * yields but gives up entirely on any failure. appendUtf8 writes one code point with the byte
 * count chosen by its range, and encodeUtf8 feeds it each code point in turn.
 */
#include "Utf8.h"

namespace polyglade
{
namespace
{
// Decodes one sequence at text[pos]; returns its length, or 0 when it is not valid UTF-8.
size_t decodeOne(std::string_view text, size_t pos, char32_t& out)
{
    // Reads each byte as unsigned char, so a byte at or above 0x80 compares as its value and not
    // as a negative char.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(pos);
    if (first < 0x80)
    {
        out = first;
        return 1;
    }
    size_t length;
    char32_t value;
    char32_t minimum;
    if ((first & 0xE0) == 0xC0)
    {
        length = 2;
        value = first & 0x1F;
        minimum = 0x80;
    }
    else if ((first & 0xF0) == 0xE0)
    {
        length = 3;
        value = first & 0x0F;
        minimum = 0x800;
    }
    else if ((first & 0xF8) == 0xF0)
    {
        length = 4;
        value = first & 0x07;
        minimum = 0x10000;
    }
    else
        return 0;
    // This is checked before any continuation byte is read, so a sequence cut off at the end of
    // the text is refused without reading past the end.
    if (pos + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i)
    {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits. For C3 A9, value starts at 0x03 and becomes (0x03
        // << 6) | 0x29 = 0xE9.
        value = (value << 6) | (next & 0x3F);
    }
    // The minimum rejects overlong forms. C0 80 decodes to 0, which is below 0x80, so it fails.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    out = value;
    return length;
}
}

bool isValidUtf8(std::string_view text)
{
    for (size_t pos = 0; pos < text.size();)
    {
        char32_t ignored;
        const size_t length = decodeOne(text, pos, ignored);
        if (length == 0)
            return false;
        pos += length;
    }
    return true;
}

std::u32string decodeUtf8(std::string_view text)
{
    std::u32string result;
    result.reserve(text.size());
    for (size_t pos = 0; pos < text.size();)
    {
        char32_t c;
        const size_t length = decodeOne(text, pos, c);
        // Invalid input and empty input both give an empty result here.
        if (length == 0)
            return {};
        result += c;
        pos += length;
    }
    return result;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string encodeUtf8(std::u32string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (char32_t c : text)
        appendUtf8(result, c);
    return result;
}
}
