/*
 * Prepares a captured selection for the translation service and carries its line structure over to
 * the result. normaliseCapturedText flattens the selection to one line of single spaces.
 * splitIntoRequestPieces percent-encodes it and cuts it near requestPieceLimit, preferring a cut
 * after a sentence mark, then after a space, then at a character boundary. Line breaks are kept as
 * counts of sentence marks passed before each line feed, walking forwards and backwards.
 * restoreLineBreaks later puts \r\n next to the marks with matching counts in the translation.
 */
#include "translation/TranslationText.h"
#include "translation/CodePoints.h"
#include "translation/ServiceRequests.h"
#include <algorithm>
#include <string>

namespace polyglade
{
namespace
{
constexpr char32_t rightDoubleQuotationMark = 0x201D;

bool isWhiteSpace(char32_t c)
{
    return juce::CharacterFunctions::isWhitespace((juce::juce_wchar) c);
}

// The counts that still may make a break; a count is used once.
struct PendingCounts
{
    explicit PendingCounts(const std::vector<int>& counts) : values(counts) {}
    // Removes every copy of count and reports whether there was one, so a duplicated count still
    // yields only one break.
    bool take(int count)
    {
        const auto before = values.size();
        values.erase(std::remove(values.begin(), values.end(), count), values.end());
        return values.size() != before;
    }
    std::vector<int> values;
};

// False when p lies inside a %XX triple, one or two characters after its '%'.
bool isEscapeBoundary(const std::string& encoded, size_t p)
{
    return !((p >= 1 && encoded[p - 1] == '%') || (p >= 2 && encoded[p - 2] == '%'));
}

// True when a %XX triple starting at p encodes a UTF-8 continuation byte (0x80–0xBF), that is,
// when p is inside a multi-byte character.
bool startsUtf8Continuation(const std::string& encoded, size_t p)
{
    if (p + 2 >= encoded.size() || encoded[p] != '%')
        return false;
    const int value = juce::String(encoded.substr(p + 1, 2)).getHexValue32();
    return value >= 0x80 && value <= 0xBF;
}
}

bool isSentenceMark(juce::juce_wchar c)
{
    switch (c)
    {
        case '.': case ':': case '!': case '?':
        case 0x3002: case 0xFF1F: case 0xFF1A: case 0xFF01: case 0x061F:
            return true;
        default:
            return false;
    }
}

const juce::StringArray& encodedSentenceMarks()
{
    // These must match urlEncodeText's output exactly, upper-case hex included, because
    // splitEncodedText compares them as raw text.
    static const juce::StringArray marks { "%2E", "%3A", "%21", "%3F", "%E3%80%82", "%EF%BC%9F", "%EF%BC%9A", "%EF%BC%81", "%D8%9F" };
    return marks;
}

juce::String normaliseCapturedText(const juce::String& text)
{
    std::u32string out;
    out.reserve((size_t) text.length());
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        auto c = (char32_t) p.getAndAdvance();
        if (c == '\r' || c == '\n' || c == '\t' || c == '/' || c == '\\')
            c = ' ';
        out.push_back(c);
    }
    size_t first = 0;
    size_t last = out.size();
    // Trimming uses JUCE's whitespace test, while inside the text only runs of ' ' are collapsed.
    // Example: " a\r\n\tb " becomes "a   b" after the replacement and trimming, then "a b".
    while (first < last && isWhiteSpace(out[first]))
        ++first;
    while (last > first && isWhiteSpace(out[last - 1]))
        --last;

    // Collapsing every run of spaces at once gives what repeated "  " -> " " gives.
    std::u32string cleaned;
    cleaned.reserve(last - first);
    for (size_t i = first; i < last; ++i)
        if (!(out[i] == ' ' && !cleaned.empty() && cleaned.back() == ' '))
            cleaned.push_back(out[i]);
    return fromCodePoints(cleaned);
}

std::vector<juce::String> splitIntoRequestPieces(const juce::String& cleanedText)
{
    return splitEncodedText(urlEncodeText(cleanedText));
}

std::vector<juce::String> splitEncodedText(const juce::String& encodedText)
{
    const std::string encoded = encodedText.toStdString();
    const size_t n = encoded.size();
    const size_t limit = (size_t) requestPieceLimit;
    // Text that fits into one piece is returned unchanged, which also gives a single empty piece
    // for empty text.
    if (n <= limit)
        return { encodedText };

    std::vector<std::string> marks;
    for (const auto& mark : encodedSentenceMarks())
        marks.push_back(mark.toStdString());

    std::vector<juce::String> pieces;
    size_t b = 0;
    while (b < n)
    {
        // A remainder shorter than the limit becomes the last piece.
        if (n - b < limit)
        {
            pieces.emplace_back(encoded.substr(b));
            break;
        }
        const size_t e = b + limit;
        size_t cut = 0;
        // Searching backwards from e finds the mark nearest the limit. A mark starting at e itself
        // still counts, so a piece can run up to nine characters (the longest encoded mark) past
        // the limit.
        for (size_t p = e; p > b && cut == 0; --p)
            for (const auto& mark : marks)
                if (encoded.compare(p, mark.size(), mark) == 0)
                {
                    cut = p + mark.size();
                    break;
                }
        // With no mark in range, the cut goes after the last %20 at or before e.
        for (size_t p = e; p > b && cut == 0; --p)
            if (encoded.compare(p, 3, "%20") == 0)
                cut = p + 3;
        if (cut == 0)
        {
            // No sentence end and no space: cut before e, but never inside a %XX triple or
            // between the bytes of one character, or the service would get broken UTF-8.
            cut = e;
            while (cut > b + 1 && (!isEscapeBoundary(encoded, cut) || startsUtf8Continuation(encoded, cut)))
                --cut;
            // No boundary was found after b, so the cut falls back to e.
            if (cut <= b + 1)
                cut = e;
        }
        pieces.emplace_back(encoded.substr(b, cut - b));
        b = cut;
    }
    return pieces;
}

bool isShortText(const juce::String& encodedPiece)
{
    int spaces = 0;
    // Counting stops at the fourth %20. Since normalised text holds single spaces only, three
    // spaces mean four words.
    for (int at = encodedPiece.indexOf("%20"); at >= 0; at = encodedPiece.indexOf(at + 1, "%20"))
        if (++spaces > 3)
            return false;
    return true;
}

std::vector<int> recordLineBreaks(const juce::String& text, WalkDirection direction)
{
    const auto chars = toCodePoints(text);
    std::vector<int> counts;
    int marks = 0;
    // A line feed is recorded only once a mark has been passed, so breaks before the first mark in
    // the walking direction are not kept. Example: "Hi.\nYes!\n" gives [1, 2] forwards but only
    // [1] backwards, because the trailing line feed is met before any mark.
    auto visit = [&](char32_t c) {
        if (isSentenceMark((juce::juce_wchar) c))
            ++marks;
        else if (c == '\n' && marks != 0)
            counts.push_back(marks);
    };
    if (direction == WalkDirection::forwards)
        std::for_each(chars.begin(), chars.end(), visit);
    else
        std::for_each(chars.rbegin(), chars.rend(), visit);
    return counts;
}

juce::String restoreLineBreaks(const juce::String& text, const std::vector<int>& counts, WalkDirection direction)
{
    if (counts.empty())
        return text;
    const auto chars = toCodePoints(text);
    const size_t n = chars.size();
    PendingCounts pending(counts);
    int marks = 0;
    std::u32string out;
    out.reserve(n + counts.size() * 2);

    if (direction == WalkDirection::forwards)
    {
        size_t copied = 0;
        size_t i = 0;
        while (i < n)
        {
            // marks counts every sentence mark, whether taken or not, so the counts line up with
            // those recorded from the captured text.
            if (isSentenceMark((juce::juce_wchar) chars[i]) && pending.take(++marks))
            {
                // The break goes after the mark, and after a closing U+201D directly following it.
                // Whitespace after the break is dropped so the new line does not start with a
                // blank. Example: "Hi. Yes!" with counts [1] becomes "Hi.\r\nYes!".
                size_t breakAt = i + 1;
                if (breakAt < n && chars[breakAt] == rightDoubleQuotationMark)
                    ++breakAt;
                out.append(chars, copied, breakAt - copied);
                out.append(U"\r\n");
                size_t tail = breakAt;
                while (tail < n && isWhiteSpace(chars[tail]))
                    ++tail;
                copied = i = tail;
                continue;
            }
            ++i;
        }
        out.append(chars, copied, n - copied);
        return fromCodePoints(out);
    }

    // Backwards: the pieces are gathered from the end and joined in reverse at the end.
    std::vector<std::u32string> pieces;
    size_t end = n; // the text from here on is already placed
    for (size_t i = n; i-- > 0;)
    {
        if (!(isSentenceMark((juce::juce_wchar) chars[i]) && pending.take(++marks)))
            continue;
        const char32_t after = i + 1 < end ? chars[i + 1] : (end < n ? U'\r' : 0);
        const size_t breakAt = (i > 1 && after == rightDoubleQuotationMark) ? i - 1 : i;
        // Walking backwards, the break goes in front of the mark's piece, and one space left just
        // before the break is removed.
        pieces.push_back(chars.substr(breakAt, end - breakAt));
        pieces.push_back(U"\r\n");
        size_t headEnd = breakAt;
        if (headEnd > 0 && chars[headEnd - 1] == ' ')
            --headEnd;
        end = headEnd;
        // The loop's i-- then lands on the head's last character, so characters already placed are
        // not walked again.
        i = headEnd; // the loop steps to the head's last character
    }
    pieces.push_back(chars.substr(0, end));
    // The pieces were collected from the end, so they are joined in reverse.
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece)
        out += *piece;
    return fromCodePoints(out);
}
}
