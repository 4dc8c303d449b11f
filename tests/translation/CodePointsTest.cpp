#include "translation/CodePoints.h"

#include <gtest/gtest.h>

#include <vector>

using polyglade::textFromUtf16;
using polyglade::toCodePoints;

// Clipboard text arrives as UTF-16 units from any program, unpaired surrogates included.
TEST(TextFromUtf16, PairsJoinAndUnpairedSurrogatesBecomeReplacementCharacters)
{
    const struct
    {
        std::u16string units;
        std::u32string expected;
    } cases[] = {
        {u"Haus", U"Haus"},
        {{0xD83D, 0xDE00, u'!'}, {0x1F600, U'!'}},
        // A high surrogate before U+E000..U+FFFF is no pair: both stay characters of their own.
        {{0xD800, 0xE000}, {0xFFFD, 0xE000}},
        {{0xDBFF, 0xFFFF}, {0xFFFD, 0xFFFF}},
        // A low surrogate first never joins, whatever follows.
        {{0xDFFF, 0xFFFF}, {0xFFFD, 0xFFFF}},
        {{0xDC00, 0xDC00}, {0xFFFD, 0xFFFD}},
        {{0xD800, 0xD800, 0xDC00}, {0xFFFD, 0x10000}},
        {{u'a', 0xD800}, {U'a', 0xFFFD}},
        {{u'a', 0, u'b'}, U"a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toCodePoints(textFromUtf16(c.units.data(), c.units.size())), c.expected)
            << "units: " << c.units.size();
}

TEST(TextFromUtf16, ReadsNoUnitPastTheCount)
{
    // The units past the count would pair with the last counted one, or add characters.
    const std::vector<char16_t> units {u'A', 0xD83D, 0xDE00, u'B', u'C', 0};
    EXPECT_EQ(toCodePoints(textFromUtf16(units.data(), 2)), (std::u32string {U'A', 0xFFFD}));
    EXPECT_EQ(toCodePoints(textFromUtf16(units.data(), 3)), (std::u32string {U'A', 0x1F600}));
    EXPECT_TRUE(textFromUtf16(units.data(), 0).isEmpty());
}
