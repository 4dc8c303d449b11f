#pragma once

namespace polyglade
{
// Unicode character classes as the platform's C library knows them (headwords are
// compared lower-cased, without punctuation).
namespace CharacterClasses
{
bool isSpace(char32_t c);
bool isLetterOrDigit(char32_t c);
char32_t toLower(char32_t c);
}
}
