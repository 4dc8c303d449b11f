#include "catalog/LanguageTable.h"

namespace polyglade
{
namespace
{
// clang-format off
const LanguageRow rows[] = {
    { 136,    54, "Century Gothic",  "Afrikaans",           "Afrikaans",               "af" },
    { 137,    28, "Century Gothic",  "Albanian",            "Albanisch",               "sq" },
    { 183,     1, "Times New Roman", "Arabic",              "Arabisch",                "ar" },
    { 138,    35, "Times New Roman", "Belarusian",          "Weißrussisch",            "be" },
    { 139,     2, "Times New Roman", "Bulgarian",           "Bulgarisch",              "bg" },
    { 140,     3, "Century Gothic",  "Catalan",             "Katalanisch",             "ca" },
    { 171,     4, "SimHei",          "Simplified Chinese",  "Chinesisch vereinfacht",  "zh-CN" },
    // A full language identifier (0x7C04), not a primary one: it never matches the user's.
    { 175, 31748, "MingLiU",         "Chinese Traditional", "Chinesisch traditionell", "zh-TW" },
    // Croatian and Serbian share Windows' primary id; the first in list order wins.
    { 141,    26, "Century Gothic",  "Croatian",            "Kroatisch",               "hr" },
    { 142,     5, "Century Gothic",  "Czech",               "Tschechisch",             "cs" },
    { 143,     6, "Century Gothic",  "Danish",              "Dänisch",                 "da" },
    { 144,    19, "Century Gothic",  "Dutch",               "Niederländisch",          "nl" },
    { 182,     9, "Century Gothic",  "English",             "Englisch",                "en" },
    { 145,    37, "Century Gothic",  "Estonian",            "Estnisch",                "et" },
    { 146,   100, "Century Gothic",  "Filipino",            "Filipino",                "tl" },
    { 147,    11, "Century Gothic",  "Finnish",             "Finnisch",                "fi" },
    { 148,    12, "Century Gothic",  "French",              "Französisch",             "fr" },
    { 149,    86, "Century Gothic",  "Galician",            "Galizisch",               "gl" },
    {  -1,     7, "Century Gothic",  "German",              "Deutsch",                 "de" },
    { 150,     8, "Times New Roman", "Greek",               "Griechisch",              "el" },
    { 185,    13, "Times New Roman", "Hebrew",              "Hebräisch",               "iw" },
    { 151,    57, "Mangal",          "Hindi",               "Hindi",                   "hi" },
    { 152,    14, "Century Gothic",  "Hungarian",           "Ungarisch",               "hu" },
    { 153,    15, "Century Gothic",  "Icelandic",           "Isländisch",              "is" },
    { 154,    33, "Century Gothic",  "Indonesian",          "Indonesisch",             "id" },
    { 155,    60, "Century Gothic",  "Irish",               "Irisch",                  "ga" },
    { 156,    16, "Century Gothic",  "Italian",             "Italienisch",             "it" },
    { 157,    17, "MS Gothic",       "Japanese",            "Japanisch",               "ja" },
    { 159,    18, "Batang",          "Korean",              "Koreanisch",              "ko" },
    { 160,    38, "Century Gothic",  "Latvian",             "Lettisch",                "lv" },
    { 161,    39, "Century Gothic",  "Lithuanian",          "Litauisch",               "lt" },
    { 162,    47, "Times New Roman", "Macedonian",          "Mazedonisch",             "mk" },
    { 163,    62, "Century Gothic",  "Malay",               "Malaiisch",               "ms" },
    { 164,    58, "Century Gothic",  "Maltese",             "Maltesisch",              "mt" },
    { 165,    20, "Century Gothic",  "Norwegian",           "Norwegisch",              "no" },
    { 166,    41, "Times New Roman", "Persian",             "Persisch",                "fa" },
    { 184,    21, "Century Gothic",  "Polish",              "Polnisch",                "pl" },
    { 167,    22, "Century Gothic",  "Portuguese",          "Portugiesisch",           "pt" },
    { 168,    24, "Century Gothic",  "Romanian",            "Rumänisch",               "ro" },
    { 169,    25, "Century Gothic",  "Russian",             "Russisch",                "ru" },
    { 170,    26, "Times New Roman", "Serbian",             "Serbisch",                "sr" },
    { 172,    27, "Century Gothic",  "Slovak",              "Slowakisch",              "sk" },
    { 181,    36, "Century Gothic",  "Slovenian",           "Slowenisch",              "sl" },
    { 186,    10, "Arial",           "Spanish",             "Spanisch",                "es" },
    { 158,    65, "Century Gothic",  "Kiswahili",           "Kiswahili",               "sw" },
    { 173,    29, "Century Gothic",  "Swedish",             "Schwedisch",              "sv" },
    { 174,    30, "Angsana New",     "Thai",                "Thailändisch",            "th" },
    { 176,    31, "Century Gothic",  "Turkish",             "Türkisch",                "tr" },
    { 177,    34, "Times New Roman", "Ukrainian",           "Ukrainisch",              "uk" },
    { 178,    42, "Times New Roman", "Vietnamese",          "Vietnamesisch",           "vi" },
    { 180,    82, "Century Gothic",  "Welsh",               "Walisisch",               "cy" },
    // 120 is Windows' id of Yi, not of Yiddish; kept so the choice matches on every platform.
    { 179,   120, "Times New Roman", "Yiddish",             "Jiddisch",                "yi" },
    // The automatic entry: detect the source language.
    {   0,     0, "NO_TARGET_FONT",  "NO_TARGET",           "Automatisch",             "" },
};
// clang-format on

int countLanguageRows()
{
    int count = 0;
    while (rows[count].code[0] != 0)
        ++count;
    return count;
}
}

const LanguageRow* languageTable()
{
    return rows;
}

int languageRowCount()
{
    static const int count = countLanguageRows();
    return count;
}

const LanguageRow& automaticRow()
{
    return rows[languageRowCount()];
}

const juce::StringArray& rightToLeftLanguageNames()
{
    static const juce::StringArray names { "Arabic", "Persian", "Hebrew", "Urdu", "Yiddish" };
    return names;
}
}
