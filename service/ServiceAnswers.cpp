/*
 * Builds the service's reply texts: JSON bodies for detection, translation and errors, HTML
 * dictionary pages, and the plain update-check line. The JSON is put together by hand in a fixed
 * field order, with every variable string passed through jsonEscape. HTML pages pass text through
 * htmlEscape, and each dictionary sense is first shortened by clipEntryText. clipEntryText
 * measures length with the same htmlEntity table that htmlEscape uses, so its limit holds for the
 * escaped text.
 */
#include "ServiceAnswers.h"

#include "Utf8.h"

#include <cstdio>

namespace polyglade
{
std::string jsonEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text)
    {
        switch (c)
        {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20)
                {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
                    out += buffer;
                }
                else
                    out += c;
        }
    }
    return out;
}

namespace
{
std::string_view htmlEntity(char32_t c)
{
    switch (c)
    {
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '"': return "&quot;";
        case '\'': return "&#39;";
        default: return {};
    }
}
}

std::string htmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text)
    {
        // Works byte by byte: the bytes of multi-byte UTF-8 sequences are all 0x80 or above and
        // never match the five ASCII characters, so they are copied unchanged.
        const auto entity = htmlEntity(static_cast<unsigned char>(c));
        if (entity.empty())
            out += c;
        else
            out += entity;
    }
    return out;
}

std::string detectionAnswer(std::string_view language, bool isReliable, double confidence)
{
    char number[32];
    // Two decimals: a confidence of 0.876 is written as 0.88.
    std::snprintf(number, sizeof number, "%.2f", confidence);
    std::string out = "{\"responseData\":{\"language\":\"";
    out += jsonEscape(language);
    out += "\",\"isReliable\":";
    out += isReliable ? "true" : "false";
    out += ",\"confidence\":";
    out += number;
    out += "},\"responseDetails\":null,\"responseStatus\":200}";
    return out;
}

std::string translationAnswer(std::string_view translatedText, std::string_view detectedSource)
{
    std::string ampersandsEscaped;
    ampersandsEscaped.reserve(translatedText.size());
    // "AT&T" becomes "AT&amp;T" here, then goes through JSON escaping; the client decodes it back
    // to "AT&T".
    for (char c : translatedText)
    {
        if (c == '&')
            ampersandsEscaped += "&amp;";
        else
            ampersandsEscaped += c;
    }
    std::string out = "{\"responseData\":{\"translatedText\":\"";
    out += jsonEscape(ampersandsEscaped);
    out += '"';
    if (!detectedSource.empty())
    {
        out += ",\"detectedSourceLanguage\":\"";
        out += jsonEscape(detectedSource);
        out += '"';
    }
    out += "},\"responseDetails\":null,\"responseStatus\":200}";
    return out;
}

std::string errorAnswer(std::string_view details, int status)
{
    std::string out = "{\"responseData\":null,\"responseDetails\":\"";
    out += jsonEscape(details);
    out += "\",\"responseStatus\":";
    out += std::to_string(status);
    out += '}';
    return out;
}

std::string clipEntryText(std::string_view text, size_t maxLength)
{
    // Counts code points, not bytes, and each of & < > " ' as its entity length: "a<b" measures 6.
    const std::u32string chars = decodeUtf8(text);
    size_t escapedLength = 0;
    for (char32_t c : chars)
    {
        const auto entity = htmlEntity(c);
        escapedLength += entity.empty() ? 1 : entity.size();
    }
    // Below 2 there is no room for even one character plus the ellipsis, so the text is returned
    // whole.
    if (escapedLength <= maxLength || maxLength < 2)
        return std::string(text);

    // Room for the ellipsis.
    const size_t budget = maxLength - 1;
    size_t used = 0;
    size_t cut = 0;
    size_t lastSeparator = 0;
    // Takes whole code points while their escaped cost fits the budget. It also notes the last
    // comma or semicolon reached, ignoring one at position 0.
    for (; cut < chars.size(); ++cut)
    {
        const auto entity = htmlEntity(chars[cut]);
        const size_t cost = entity.empty() ? 1 : entity.size();
        if (used + cost > budget)
            break;
        used += cost;
        if ((chars[cut] == ',' || chars[cut] == ';') && cut > 0)
            lastSeparator = cut;
    }
    // A separator is preferred only in the second half of what fits. With maxLength 6, "abc, def"
    // fits "abc, " in the budget of 5 (cut 5); the comma at 3 is past half, so the result is
    // "abc…", ending just before the comma.
    if (lastSeparator > cut / 2)
        cut = lastSeparator;
    // Trailing spaces are dropped so the ellipsis follows a character directly.
    while (cut > 0 && chars[cut - 1] == ' ')
        --cut;
    std::u32string clipped = chars.substr(0, cut);
    clipped += U'\u2026';
    return encodeUtf8(clipped);
}

std::string dictionaryPage(std::string_view word, std::string_view source, std::string_view target,
                           const std::vector<std::string>& senses)
{
    std::string out =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
    out += htmlEscape(word);
    out += " (";
    out += htmlEscape(source);
    out += " &rarr; ";
    out += htmlEscape(target);
    out += ")</title></head>\n<body>\n";
    if (senses.empty())
        out += "<p class=\"dct-none\">No dictionary entry.</p>\n";
    else
    {
        out += "<div class=\"dct-elb\">\n<h2 class=\"dct-hw\">";
        out += htmlEscape(word);
        out += "</h2>\n";
        for (const auto& sense : senses)
        {
            out += "<div class=\"dct-em\"><span class=\"dct-tt\">";
            // Clipping runs before escaping, and clipEntryText counts the escaped length, so each
            // escaped sense stays within maxEntryLength.
            out += htmlEscape(clipEntryText(sense));
            out += "</span>\n</div>\n";
        }
        out += "</div>\n";
    }
    out += "</body></html>\n";
    return out;
}

std::string dictionaryMessagePage(std::string_view message)
{
    std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Dictionary"
                      "</title></head>\n<body>\n<p class=\"dct-error\">";
    out += htmlEscape(message);
    out += "</p>\n</body></html>\n";
    return out;
}

std::string versionAnswer(std::string_view version, std::string_view md5Hex, std::string_view signatureHex)
{
    // Version and digest are written as given, without escaping: "v=1.2,MD5=<digest>," plus
    // "SIG=<hex>," when a signature exists, then a line feed.
    std::string out = "v=";
    out += version;
    out += ",MD5=";
    out += md5Hex;
    out += ",";
    if (!signatureHex.empty())
    {
        out += "SIG=";
        out += signatureHex;
        out += ",";
    }
    out += "\n";
    return out;
}
}
