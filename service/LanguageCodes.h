#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace polyglade
{
// The language codes the client's catalog uses ("de", "zh-CN", "iw", ...), in catalog order.
const std::vector<std::string>& catalogCodes();

bool isCatalogCode(std::string_view code);

// CLD2's code ("he", "zh-Hant", "nb", "un", ...) as the catalog spells it. Languages the
// catalog does not carry keep CLD2's code; "un" and "" give "".
std::string catalogCodeFromCld2(std::string_view cld2Code);

// The catalog's English name of a catalog code ("de" -> "German"); the code itself when
// it is not one.
std::string englishLanguageName(std::string_view code);

// A two- or three-letter ISO 639 code as the engines' data files name languages ("eng",
// "spa", "deu", "nob", "he") as the catalog spells it, or "" when the catalog has no such
// language.
std::string catalogCodeFromIso(std::string_view isoCode);
}
