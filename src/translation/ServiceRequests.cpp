/*
 * Builds the request URLs for the detection, translation and dictionary services, fetches them
 * through the host's libcurl object with the configured referer, and pulls results out of the
 * answers by searching for fixed marker text. Text to send is percent-encoded byte by byte by
 * urlEncodeText. The three URL builders each join an encoded piece to the base URL from
 * serviceBaseUrl. Translation answers are unwrapped in two stages, JSON string escapes and then
 * HTML entities. Dictionary pages are reduced to a numbered list of their entries.
 */
#include "translation/ServiceRequests.h"
#include "translation/CodePoints.h"
#include <string>

namespace polyglade
{
namespace
{
bool isPlainAlphanumeric(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Every request goes through here, so a missing libcurl object gives noHandle and an empty answer
// instead of a call through null. Otherwise the status and answer are exactly what fetchUrl gives.
juce::String fetchWithReferer(CCurlLibrary* curl, const ServiceLocations& where, const juce::String& url,
                              FetchStatus& status, const std::atomic<bool>* cancel)
{
    if (curl == nullptr)
    {
        status = FetchStatus::noHandle;
        return {};
    }
    return curl->fetchUrl(url, where.referer, status, cancel);
}

// The text after the first `marker` up to the next double quote; empty if the marker is absent.
juce::String quotedValueAfter(const juce::String& answer, const juce::String& marker)
{
    const int at = answer.indexOf(marker);
    if (at < 0)
        return {};
    // Example: with the marker language":" and an answer holding "language":"de", the result is
    // de. A value with no closing quote runs to the end of the answer.
    return answer.substring(at + marker.length()).upToFirstOccurrenceOf("\"", false, false);
}

// The value of one hex digit in either case, or -1, which callers treat as the end of the digits.
int hexDigit(char32_t c)
{
    if (c >= '0' && c <= '9')
        return (int) (c - '0');
    if (c >= 'a' && c <= 'f')
        return (int) (c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return (int) (c - 'A' + 10);
    return -1;
}

// Four hex digits at text[at], or -1.
int readHex4(const std::u32string& text, size_t at)
{
    if (at + 4 > text.size())
        return -1;
    int value = 0;
    for (size_t k = 0; k < 4; ++k)
    {
        const int digit = hexDigit(text[at + k]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// Zero, anything above U+10FFFF and the surrogate range U+D800–U+DFFF are refused. The JSON
// decoder then writes U+FFFD, and the HTML decoder leaves the reference as text.
bool isUsableCodePoint(uint32_t c)
{
    return c > 0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

std::u32string decodeJsonEscapes(const std::u32string& text)
{
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char32_t c = text[i];
        if (c != '\\')
        {
            out.push_back(c);
            continue;
        }
        // A backslash as the last character has nothing to escape and is dropped.
        if (i + 1 >= text.size())
            break;
        const char32_t e = text[++i];
        switch (e)
        {
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'b': out.push_back(0x08); break;
            case 'f': out.push_back(0x0C); break;
            case 'u':
            {
                const int unit = readHex4(text, i + 1);
                if (unit < 0)
                {
                    out.push_back('u');
                    break;
                }
                // i now rests on the last hex digit, so the loop's ++i continues after the escape.
                i += 4;
                uint32_t codePoint = (uint32_t) unit;
                if (unit >= 0xD800 && unit <= 0xDBFF && i + 2 < text.size() && text[i + 1] == '\\' && text[i + 2] == 'u')
                {
                    const int low = readHex4(text, i + 3);
                    if (low >= 0xDC00 && low <= 0xDFFF)
                    {
                        codePoint = 0x10000 + (((uint32_t) unit - 0xD800) << 10) + ((uint32_t) low - 0xDC00);
                        i += 6;
                    }
                }
                out.push_back(isUsableCodePoint(codePoint) ? codePoint : 0xFFFD);
                break;
            }
            default: out.push_back(e); break; // \" \\ \/ and anything unexpected: the character itself
        }
    }
    return out;
}
}

// Works on UTF-8 bytes, not characters, so a character of n bytes becomes n triples. Only ASCII
// letters and digits pass through, so even '.' becomes %2E, the form the sentence-mark search in
// TranslationText.cpp compares against.
juce::String urlEncodeText(const juce::String& text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const char* utf8 = text.toRawUTF8();
    const auto length = text.getNumBytesAsUTF8();
    std::string out;
    // In the worst case every byte becomes three characters.
    out.reserve(length * 3);
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8);
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char b = bytes[i];
        if (isPlainAlphanumeric(b))
        {
            out.push_back((char) b);
            continue;
        }
        // A lone surrogate cannot be sent as UTF-8: it goes as U+FFFD.
        if (b == 0xED && i + 2 < length && bytes[i + 1] >= 0xA0)
        {
            // A lead byte 0xED followed by a byte of 0xA0 or more is the three-byte form of
            // U+D800–U+DFFF. Its two following bytes are skipped along with it.
            out.append("%EF%BF%BD");
            i += 2;
            continue;
        }
        out.push_back('%');
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 0x0F]);
    }
    return juce::String(out);
}

juce::String serviceBaseUrl(const juce::String& host)
{
    auto base = host.trim();
    if (!base.contains("://"))
        base = "http://" + base;
    while (base.endsWithChar('/'))
        base = base.dropLastCharacters(1);
    return base;
}

juce::String detectionUrl(const ServiceLocations& where, const juce::String& piece)
{
    return serviceBaseUrl(where.translationHost) + "/ajax/services/language/detect?v=1.0&key=" + where.serviceKey
         + "&q=" + piece;
}

juce::String translationUrl(const ServiceLocations& where, const juce::String& piece, const juce::String& sourceCode,
                            const juce::String& targetCode)
{
    // The language pair is the source code, %7C (an encoded '|') and the target code. With an
    // empty source code the pair simply starts with %7C.
    return serviceBaseUrl(where.translationHost) + "/ajax/services/language/translate?v=1.0&key=" + where.serviceKey
         + "&q=" + piece + "&langpair=" + sourceCode + "%7C" + targetCode;
}

juce::String dictionaryUrl(const ServiceLocations& where, const juce::String& piece, const juce::String& sourceCode,
                           const juce::String& targetCode)
{
    // Here the pair uses a literal '|'. The key parameter is only added when dictionaryKey is not
    // empty.
    return serviceBaseUrl(where.dictionaryHost) + "/dictionary?langpair=" + sourceCode + "|" + targetCode + "&q="
         + piece + "&hl=en" + (where.dictionaryKey.isEmpty() ? juce::String() : "&key=" + where.dictionaryKey);
}

juce::String requestDetection(CCurlLibrary* curl, const ServiceLocations& where, const juce::String& piece,
                              FetchStatus& status, const std::atomic<bool>* cancel)
{
    return fetchWithReferer(curl, where, detectionUrl(where, piece), status, cancel);
}

juce::String requestTranslation(CCurlLibrary* curl, const ServiceLocations& where, const juce::String& piece,
                                const juce::String& sourceCode, const juce::String& targetCode, FetchStatus& status,
                                const std::atomic<bool>* cancel)
{
    return fetchWithReferer(curl, where, translationUrl(where, piece, sourceCode, targetCode), status, cancel);
}

juce::String requestDictionary(CCurlLibrary* curl, const ServiceLocations& where, const juce::String& piece,
                               const juce::String& sourceCode, const juce::String& targetCode, FetchStatus& status,
                               const std::atomic<bool>* cancel)
{
    return fetchWithReferer(curl, where, dictionaryUrl(where, piece, sourceCode, targetCode), status, cancel);
}

bool isDetectionAnswer(const juce::String& answer)
{
    return answer.contains("language\":");
}

bool isReliableDetection(const juce::String& answer)
{
    // These are plain substring tests on the raw answer, so the exact spelling true directly after
    // the colon is required.
    return answer.contains("isReliable\":true");
}

juce::String detectedLanguageOf(const juce::String& answer)
{
    return quotedValueAfter(answer, "language\":\"");
}

bool isTranslationAnswer(const juce::String& answer)
{
    return answer.contains("translatedText");
}

juce::String detectedSourceLanguageOf(const juce::String& answer)
{
    if (!answer.contains("detectedSourceLanguage\":"))
        return {};
    return quotedValueAfter(answer, "detectedSourceLanguage\":\"");
}

juce::String translatedTextValue(const juce::String& answer)
{
    // The value begins after the first ":" anywhere in the answer; which key that belongs to is
    // not checked.
    const int at = answer.indexOf("\":\"");
    if (at < 0)
        return {};
    const auto rest = answer.substring(at + 3);
    // The value ends at the first double quote that no backslash escapes.
    int end = 0;
    bool escaped = false;
    // end counts the characters consumed, so it is the index of the current character in rest. A
    // quote right after an unescaped backslash does not end the value, while a doubled backslash
    // clears the flag, so a quote after it does.
    for (auto p = rest.getCharPointer(); !p.isEmpty(); ++end)
    {
        const auto c = p.getAndAdvance();
        if (escaped)
            escaped = false;
        else if (c == '\\')
            escaped = true;
        else if (c == '"')
            return rest.substring(0, end);
    }
    return rest;
}

juce::String decodeHtmlEntities(const juce::String& text)
{
    // Text without '&' has nothing to decode and comes back unchanged.
    if (!text.containsChar('&'))
        return text;
    const auto in = toCodePoints(text);
    std::u32string out;
    out.reserve(in.size());
    static const std::pair<std::u32string, char32_t> named[] = {
        { U"amp;", '&' }, { U"lt;", '<' }, { U"gt;", '>' }, { U"quot;", '"' }, { U"apos;", '\'' },
    };
    for (size_t i = 0; i < in.size(); ++i)
    {
        if (in[i] != '&')
        {
            out.push_back(in[i]);
            continue;
        }
        bool decoded = false;
        // Named references are tried first. On a match i moves onto the ';', which the loop's ++i
        // then passes.
        for (const auto& [name, character] : named)
            if (in.compare(i + 1, name.size(), name) == 0)
            {
                out.push_back(character);
                i += name.size();
                decoded = true;
                break;
            }
        // A numeric reference needs one to eight decimal or hex digits, which keeps value within
        // 32 bits. It must end in ';' and name a usable code point. Example: &#39; gives an
        // apostrophe and &#x41; gives A. Anything else keeps its '&', and the rest is copied as
        // text, so &#xZZ; stays as written.
        if (!decoded && i + 2 < in.size() && in[i + 1] == '#')
        {
            const bool hexForm = in[i + 2] == 'x' || in[i + 2] == 'X';
            size_t k = i + (hexForm ? 3 : 2);
            const size_t firstDigit = k;
            uint32_t value = 0;
            while (k < in.size() && k - firstDigit < 8)
            {
                const int digit = hexForm ? hexDigit(in[k]) : (in[k] >= '0' && in[k] <= '9' ? (int) (in[k] - '0') : -1);
                if (digit < 0)
                    break;
                value = value * (hexForm ? 16u : 10u) + (uint32_t) digit;
                ++k;
            }
            if (k > firstDigit && k < in.size() && in[k] == ';' && isUsableCodePoint(value))
            {
                out.push_back(value);
                i = k;
                decoded = true;
            }
        }
        if (!decoded)
            out.push_back('&');
    }
    return fromCodePoints(out);
}

juce::String unescapeTranslation(const juce::String& value)
{
    return decodeHtmlEntities(fromCodePoints(decodeJsonEscapes(toCodePoints(value))));
}

juce::String translationOf(const juce::String& answer)
{
    return unescapeTranslation(translatedTextValue(answer));
}

juce::String failureDetailOf(const juce::String& answer)
{
    const auto trimmed = answer.trim();
    // Only text that starts with '{' after trimming is tried as JSON. Anything else is shown as
    // received and untrimmed, as is an unparsable object or one with neither responseDetails nor
    // responseStatus.
    if (!trimmed.startsWithChar('{'))
        return answer;
    juce::var parsed;
    if (juce::JSON::parse(trimmed, parsed).failed() || !parsed.isObject())
        return answer;
    const auto* object = parsed.getDynamicObject();
    if (!object->hasProperty("responseDetails") && !object->hasProperty("responseStatus"))
        return answer;
    const auto& details = object->getProperty("responseDetails");
    // A JSON error answer whose responseDetails is missing or not a string gives empty text, so
    // only the not-translated message is shown.
    return details.isString() ? details.toString().trim() : juce::String();
}

juce::String parseDictionaryPage(const juce::String& page)
{
    const auto text = toCodePoints(page);
    // Entries are only looked for after the dct-elb marker, so a page without it has no list.
    size_t position = text.find(U"\"dct-elb\"");
    if (position == std::u32string::npos)
        return {};

    static const std::u32string entryMarker = U"\"dct-tt\">";
    static const std::u32string entryEnd = U"</span>\n";
    // One line of the list, "N. text\r\n" and a terminating zero, fits 256 characters.
    constexpr size_t lineBuffer = 256;

    juce::String result;
    int number = 1;
    for (;;)
    {
        const size_t marker = text.find(entryMarker, position);
        if (marker == std::u32string::npos)
            break;
        const size_t start = marker + entryMarker.size();
        if (start >= text.size())
            break;
        const juce::String prefix = juce::String(number) + ". ";
        // This is the room left for the entry text after the number prefix, the \r\n and a
        // terminator. Example: entry 1 has the prefix "1. " (3 characters), so room is 256 - 3 - 2
        // - 1 = 250. From entry 10 on the prefix is one character longer.
        const size_t room = lineBuffer - (size_t) prefix.length() - 2 - 1;
        size_t end = start;
        while (end < text.size() && text[end] != '<' && end - start < room)
            ++end;
        // An entry is accepted only when its text stops at a '<' that begins </span> and a line
        // feed. An entry cut off by room or closed otherwise is skipped without using up a number,
        // and the search resumes where scanning stopped.
        if (text.compare(end, entryEnd.size(), entryEnd) == 0)
        {
            result << prefix << decodeHtmlEntities(fromCodePoints(text.substr(start, end - start))) << "\r\n";
            ++number;
            position = end + entryEnd.size();
        }
        else
            position = end;
    }
    return result;
}
}
