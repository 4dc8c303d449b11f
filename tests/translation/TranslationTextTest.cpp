/*
 * Tests the text helpers that prepare captured text for the translation service and put its line
 * breaks back. The helpers cover cleaning a selection, URL-encoding it, cutting the encoded text
 * into request pieces, spotting short texts, and recording and restoring line breaks by counting
 * sentence marks. The tests only call free functions and share no state, so they can run in any
 * order. The expected piece lengths assume a window of 1524 encoded characters.
 */
#include "translation/ServiceRequests.h"
#include "translation/TranslationText.h"
#include <gtest/gtest.h>

using namespace polyglade;

namespace
{
// Builds strings from UTF-8 bytes so that non-ASCII cases do not depend on how the compiler stores
// narrow literals.
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

// Produces runs of one unencoded letter, so that an expected piece length equals a plain count of
// characters.
juce::String letters(int count)
{
    return juce::String::repeatedString("a", count);
}

// Reduces pieces to their lengths, so a failing case prints a short vector instead of thousands of
// characters.
std::vector<int> lengthsOf(const std::vector<juce::String>& pieces)
{
    std::vector<int> lengths;
    for (auto& piece : pieces)
        lengths.push_back(piece.length());
    return lengths;
}

// Concatenates the pieces so the tests can check that cutting loses and duplicates nothing.
juce::String joined(const std::vector<juce::String>& pieces)
{
    juce::String all;
    for (auto& piece : pieces)
        all << piece;
    return all;
}
}

// Each case pairs a raw selection with the single-line text expected after cleaning. Line ends,
// tabs and both kinds of slash become spaces, runs of spaces collapse to one, and the ends are
// trimmed. Text made only of blanks becomes empty.
TEST(NormaliseCapturedText, CleansLineEndsSlashesAndSpaces)
{
    struct Case
    {
        juce::String captured;
        juce::String cleaned;
    };
    const Case cases[] = {
        { "  Hallo\r\nWelt\tund/oder\\so  ", "Hallo Welt und oder so" },
        { "a      b", "a b" },
        { "a \r\n \r\n b", "a b" },
        { "\r\n\t ", "" },
        { "", "" },
        { utf8("Stra\xC3\x9F" "e /  Weg"), utf8("Stra\xC3\x9F" "e Weg") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(normaliseCapturedText(c.captured), c.cleaned) << c.captured;
}

TEST(SplitIntoRequestPieces, ShortTextIsOnePiece)
{
    // The period is escaped as well, which is why the sentence marks in the split tests appear as
    // percent escapes.
    EXPECT_EQ(splitIntoRequestPieces("Hallo Welt."), std::vector<juce::String> { "Hallo%20Welt%2E" });
    // Even empty text yields one piece, never an empty vector.
    EXPECT_EQ(splitIntoRequestPieces(""), std::vector<juce::String> { "" });
    // Text exactly as long as the window stays whole.
    EXPECT_EQ(lengthsOf(splitEncodedText(letters(1524))), std::vector<int> { 1524 });
}

// Traces the cut priority on already-encoded text. For "mark at 1400", the text is 1400 + 3 + 1597
// = 3000 characters. The first cut falls after the mark at 1403. The remaining 1597 characters
// have no mark or space, so they are hard-cut at 1524, which leaves 73.
TEST(SplitIntoRequestPieces, CutsAfterASentenceMarkThenASpaceThenAnywhere)
{
    struct Case
    {
        const char* what;
        juce::String encoded;
        std::vector<int> lengths;
    };
    // "mark wins" cuts after the question mark at 1403, even though a later space also lies inside
    // the window. The following 1600 characters are then cut after their space at 103. The last
    // two cases show that a mark starting exactly at index 1524 stretches the piece to 1524 + 9 =
    // 1533, while a mark starting one character later is not seen.
    const Case cases[] = {
        { "mark at 1400", letters(1400) + "%2E" + letters(3000 - 1403), { 1403, 1524, 73 } },
        { "mark wins over a later space", letters(1400) + "%3F" + letters(100) + "%20" + letters(1497), { 1403, 103, 1497 } },
        { "space only", letters(1000) + "%20" + letters(1997), { 1003, 1524, 473 } },
        { "neither", letters(2000), { 1524, 476 } },
        { "a mark that starts at the window's end", letters(1524) + "%E3%80%82" + letters(100), { 1533, 100 } },
        { "a mark just past the window's end is not seen", letters(1525) + "%2E" + letters(100), { 1524, 104 } },
    };
    for (const auto& c : cases)
    {
        const auto pieces = splitEncodedText(c.encoded);
        EXPECT_EQ(lengthsOf(pieces), c.lengths) << c.what;
        EXPECT_EQ(joined(pieces), c.encoded) << c.what;
    }
}

TEST(SplitIntoRequestPieces, AHardCutNeverSplitsACharacter)
{
    // Text without sentence marks or spaces: Chinese with commas only, and umlauts.
    const juce::String texts[] = {
        juce::String::repeatedString(utf8("\xE4\xB8\xAD\xE6\x96\x87\xEF\xBC\x8C"), 400),
        juce::String::repeatedString(utf8("\xC3\xA4" "b"), 900),
        juce::String::repeatedString(utf8("\xF0\x9F\x98\x80"), 300),
    };
    // Each text lacks ASCII marks and spaces, so only hard cuts happen, and these must land
    // between escapes of whole characters.
    for (const auto& text : texts)
    {
        const auto pieces = splitIntoRequestPieces(text);
        ASSERT_GT(pieces.size(), 1u);
        juce::String decoded;
        for (auto& piece : pieces)
        {
            EXPECT_LE(piece.length(), requestPieceLimit);
            const auto back = juce::URL::removeEscapeChars(piece);
            // A piece cut inside a multi-byte sequence would not re-encode to itself after
            // decoding, so this round trip catches such a cut.
            EXPECT_EQ(urlEncodeText(back), piece) << "a piece ends inside a character";
            decoded << back;
        }
        EXPECT_EQ(decoded, text);
    }
}

TEST(SplitIntoRequestPieces, PiecesCoverLongProseWithoutGapsOrOverlap)
{
    juce::String prose;
    // Appends numbered sentences until the prose reaches 20000 characters. Each sentence ends in
    // one of three marks, so every cut can fall after a mark.
    for (int i = 0; prose.length() < 20000; ++i)
        prose << "Sentence number " << i << (i % 3 == 0 ? "! " : i % 5 == 0 ? utf8("\xE3\x80\x82") : ". ");
    const auto pieces = splitIntoRequestPieces(prose);
    EXPECT_EQ(joined(pieces), urlEncodeText(prose));
    // Leaves out the last piece, which ends wherever the text ends. Each earlier piece must end on
    // a mark, and the limit of 1533 allows the longest mark escape to start at the window's end.
    for (size_t i = 0; i + 1 < pieces.size(); ++i)
    {
        EXPECT_LE(pieces[i].length(), 1533);
        EXPECT_TRUE(pieces[i].endsWith("%21") || pieces[i].endsWith("%2E") || pieces[i].endsWith("%E3%80%82")) << pieces[i];
    }
}

TEST(IsShortText, AtMostFourWords)
{
    EXPECT_TRUE(isShortText(""));
    EXPECT_TRUE(isShortText("Haus"));
    EXPECT_TRUE(isShortText(urlEncodeText("ein zwei drei vier")));
    EXPECT_FALSE(isShortText(urlEncodeText("ein zwei drei vier funf")));
    // Words are counted by encoded spaces only, so punctuation inside a word does not split it.
    EXPECT_TRUE(isShortText(urlEncodeText("a-b c.d e,f g!h")));
}

// Each recorded number is how many sentence marks lie between the walk's start and a line feed.
// Forwards counts from the text's start; backwards counts from its end and lists entries in
// walking order. A line feed with no mark on its walking side is dropped, which is why "Title\n"
// gives no forwards entry. In "One.\n\nTwo?\r\nThree!\n", the four feeds give 1, 1, 2, 3 forwards.
// Backwards the trailing feed is dropped and the rest give 1, 2, 2.
TEST(LineBreaks, RecordedAsCountsOfMarksBeforeEachLineFeed)
{
    struct Case
    {
        juce::String text;
        std::vector<int> forwards;
        std::vector<int> backwards;
    };
    const Case cases[] = {
        { "First one.\nSecond one. Third one.", { 1 }, { 2 } },
        { "Title\nBody. More.", {}, { 2 } },
        { "One.\n\nTwo?\r\nThree!\n", { 1, 1, 2, 3 }, { 1, 2, 2 } },
        { utf8("\xE7\xAC\xAC\xE4\xB8\x80\xE3\x80\x82\n\xE7\xAC\xAC\xE4\xBA\x8C\xEF\xBC\x9F"), { 1 }, { 1 } },
        { "no marks\nat all\n", {}, {} },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(recordLineBreaks(c.text, WalkDirection::forwards), c.forwards) << c.text;
        EXPECT_EQ(recordLineBreaks(c.text, WalkDirection::backwards), c.backwards) << c.text;
    }
}

// Counts index marks in walking order, and the break replaces the spaces that follow (forwards) or
// precede (backwards) that mark. A repeated count gives only one break. A count past the text's
// end, or text without marks, leaves it unchanged, while a backwards count reaching the first mark
// puts the break at the very start.
TEST(LineBreaks, RestoredAfterTheMarkForwardsAndBeforeItBackwards)
{
    constexpr auto forwards = WalkDirection::forwards;
    constexpr auto backwards = WalkDirection::backwards;
    struct Case
    {
        juce::String text;
        WalkDirection direction;
        std::vector<int> counts;
        juce::String restored;
    };
    const Case cases[] = {
        { "First one. Second one. Third one.", forwards, { 1 }, "First one.\r\nSecond one. Third one." },
        { "First one. Second one. Third one.", forwards, { 1, 1 }, "First one.\r\nSecond one. Third one." },
        { "First one. Second one. Third one.", forwards, { 1, 3 }, "First one.\r\nSecond one. Third one.\r\n" },
        { utf8("He said \xE2\x80\x9CYes.\xE2\x80\x9D Then left."), forwards, { 1 }, utf8("He said \xE2\x80\x9CYes.\xE2\x80\x9D\r\nThen left.") },
        { "Ask?   Answer.", forwards, { 1 }, "Ask?\r\nAnswer." },
        { "No marks here", forwards, { 1 }, "No marks here" },
        { "Any. Text.", forwards, {}, "Any. Text." },
        // Backwards, over visual order: each sentence has its mark at its left end.
        { ".ab .cd .ef", backwards, { 1 }, ".ab .cd\r\n.ef" },
        { ".ab .cd .ef", backwards, { 2 }, ".ab\r\n.cd .ef" },
        { ".ab .cd .ef", backwards, { 1, 2 }, ".ab\r\n.cd\r\n.ef" },
        { ".ab .cd .ef", backwards, { 3 }, "\r\n.ab .cd .ef" },
        { utf8("xy .\xE2\x80\x9D" "ab"), backwards, { 1 }, utf8("xy\r\n .\xE2\x80\x9D" "ab") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(restoreLineBreaks(c.text, c.counts, c.direction), c.restored) << c.text;
}
