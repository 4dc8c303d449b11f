#pragma once
#include <string>
#include <string_view>

namespace polyglade
{
// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

// Code points of valid UTF-8 text; invalid input gives an empty string.
std::u32string decodeUtf8(std::string_view text);
std::string encodeUtf8(std::u32string_view text);
void appendUtf8(std::string& out, char32_t codePoint);
}
