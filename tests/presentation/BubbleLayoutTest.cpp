/*
 * Checks the layout functions behind a pop-up bubble without showing any window. placeBubble moves
 * a bubble of a given size beside a pointer, inside the work area of one of several monitors.
 * skinTilesFor and renderBubbleSkin stretch a 200 x 100 skin by repeating tiles between fixed
 * 16-pixel corners and edges. The content, bubble and layout widths follow from text and label
 * sizes, and balancedLayoutWidth narrows a wrap width until the lines even out. wrapRightToLeft
 * breaks visual-order right-to-left text into lines, and every test runs a table of cases straight
 * against the function.
 */
#include "presentation/BubbleLayout.h"
#include "presentation/ResourceImage.h"
#include <gtest/gtest.h>

using namespace polyglade;

namespace
{
// 1920 x 1080 with a 40-pixel taskbar at the bottom, and a 1280 x 1024 monitor to its right
// with a 30-pixel taskbar at the bottom.
const MonitorArea mainMonitor { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 } };
// Starts at x 1920, where the main monitor ends; its work area is 994 high, leaving 30 pixels for
// the taskbar.
const MonitorArea rightMonitor { { 1920, 0, 1280, 1024 }, { 1920, 0, 1280, 994 } };
// No taskbar here: the work area equals the bounds, at negative x and 56 pixels down, so its
// bottom is also at y 1080.
const MonitorArea leftMonitor { { -1280, 56, 1280, 1024 }, { -1280, 56, 1280, 1024 } };
// The work area starts at y 40, so a bubble asked for near the top of the screen is pushed below
// it.
const MonitorArea topTaskbarMonitor { { 0, 0, 1920, 1080 }, { 0, 40, 1920, 1040 } };
}

TEST(BubblePlacement, BesideThePointerInsideTheWorkAreaOfItsMonitor)
{
    struct Case
    {
        const char* what;
        juce::Point<int> point, size;
        std::vector<MonitorArea> monitors;
        juce::Point<int> topLeft;
    };
    // In these cases the bubble sits 9 pixels right of and 21 below the pointer, so (100, 100)
    // gives (109, 121). When that runs past the work area, the bubble is pulled back to end on its
    // edge. Past the right edge, x becomes 1920 - 300 = 1620. Past the bottom, y becomes 1040 -
    // 120 = 920; it is not flipped above the pointer. On the right monitor, (3100, 990) becomes
    // (3200 - 300, 994 - 120) = (2900, 874).
    const Case cases[] = {
        { "room enough", { 100, 100 }, { 300, 120 }, { mainMonitor }, { 109, 121 } },
        { "near the right edge", { 1800, 500 }, { 300, 120 }, { mainMonitor }, { 1620, 521 } },
        { "right edge touched exactly", { 1611, 500 }, { 300, 120 }, { mainMonitor }, { 1620, 521 } },
        { "near the bottom", { 500, 1000 }, { 300, 120 }, { mainMonitor }, { 509, 920 } },
        { "pointer on the taskbar", { 500, 1070 }, { 300, 120 }, { mainMonitor }, { 509, 920 } },
        { "bottom right corner", { 1915, 1035 }, { 300, 120 }, { mainMonitor }, { 1620, 920 } },
        { "taller than the work area", { 500, 500 }, { 300, 1100 }, { mainMonitor }, { 509, 0 } },
        { "the saved top-left (500, 300)", { 500, 300 }, { 300, 120 }, { mainMonitor }, { 509, 321 } },
        { "second monitor", { 2000, 100 }, { 300, 120 }, { mainMonitor, rightMonitor }, { 2009, 121 } },
        { "second monitor, near its edges", { 3100, 990 }, { 300, 120 }, { mainMonitor, rightMonitor },
          { 2900, 874 } },
        { "main monitor next to a second", { 1800, 500 }, { 300, 120 }, { mainMonitor, rightMonitor },
          { 1620, 521 } },
        { "monitor left of the main one", { -100, 900 }, { 300, 200 }, { mainMonitor, leftMonitor },
          { -300, 880 } },
        { "a point on no monitor takes the nearest", { 5000, 300 }, { 300, 120 }, { mainMonitor, rightMonitor },
          { 2900, 321 } },
        { "never above the area (taskbar at the top)", { 500, 5 }, { 300, 120 }, { topTaskbarMonitor },
          { 509, 40 } },
        { "never left of the area", { -900, 300 }, { 300, 120 }, { mainMonitor }, { 0, 321 } },
        { "wider than the area keeps its left edge visible", { 100, 100 }, { 2000, 120 }, { mainMonitor },
          { 0, 121 } },
        { "no monitors known", { 100, 100 }, { 300, 120 }, {}, { 109, 121 } },
    };
    for (const auto& c : cases)
    {
        const auto bounds = placeBubble(c.point, c.size, c.monitors);
        EXPECT_EQ(bounds.getPosition(), c.topLeft) << c.what;
        // Placement only moves the bubble: width and height come back as given, even when they
        // exceed the work area.
        EXPECT_EQ(bounds.getWidth(), c.size.x) << c.what;
        EXPECT_EQ(bounds.getHeight(), c.size.y) << c.what;
    }
}

TEST(BubbleSkin, TileSizesAreTheLargestDivisorsWithinTheSkinsEdges)
{
    struct Case
    {
        int width, height;
        SkinTiles expected;
    };
    // The inner area is the size less two 16-pixel edges. The tile width is the largest divisor of
    // the inner width not above 168, and the tile height the largest divisor of the inner height
    // not above 68, that is the skin less its edges. The fields are tile width, tile height,
    // columns, rows.
    const Case cases[] = {
        { 200, 100, { 168, 68, 1, 1 } },   // the skin's own size
        { 230, 84, { 99, 52, 2, 1 } },     // the smallest bubble: 198 = 2 x 99, 52 fits whole
        { 532, 132, { 125, 50, 4, 2 } },   // 500 = 4 x 125, 100 = 2 x 50
        { 302, 232, { 135, 50, 2, 4 } },   // 270 = 2 x 135, 200 = 4 x 50
        { 378, 378, { 2, 2, 173, 173 } },  // 346 = 2 x 173: only narrow tiles divide it
        { 720, 100, { 86, 68, 8, 1 } },    // 688 = 16 x 43: 172 is too wide, 86 fits
    };
    for (const auto& c : cases)
    {
        const auto tiles = skinTilesFor(c.width, c.height);
        // The 32 is the two 16-pixel frame edges that sourceOf below also assumes.
        const int inner = c.width - 32, innerHeight = c.height - 32;
        EXPECT_EQ(inner % tiles.tileWidth, 0) << c.width;
        EXPECT_EQ(innerHeight % tiles.tileHeight, 0) << c.height;
        EXPECT_EQ(tiles.columns * tiles.tileWidth, inner);
        EXPECT_EQ(tiles.rows * tiles.tileHeight, innerHeight);
        EXPECT_EQ(tiles.tileWidth, c.expected.tileWidth) << c.width << " x " << c.height;
        EXPECT_EQ(tiles.tileHeight, c.expected.tileHeight) << c.width << " x " << c.height;
        EXPECT_EQ(tiles.columns, c.expected.columns) << c.width << " x " << c.height;
        EXPECT_EQ(tiles.rows, c.expected.rows) << c.width << " x " << c.height;
    }
    // 688 has 172 as a divisor, but that is above 168, so the next one, 86, wins. 173 is prime, so
    // only 1 divides it, and an inner size of 0 also yields 1 rather than 0.
    EXPECT_EQ(largestDivisorNotAbove(688, 168), 86);
    EXPECT_EQ(largestDivisorNotAbove(173, 168), 1);
    EXPECT_EQ(largestDivisorNotAbove(0, 168), 1);
}

TEST(BubbleSkin, RenderingCopiesCornersEdgesAndCentrePixelForPixel)
{
    // Each skin pixel tells where it came from: red = x, green = y.
    juce::Image skin(juce::Image::ARGB, 200, 100, true);
    // Red carries x and green carries y, which fits because the skin is no wider or taller than
    // 255.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            skin.setPixelAt(x, y, juce::Colour((juce::uint8) x, (juce::uint8) y, (juce::uint8) 7, (juce::uint8) 255));

    // The 200 x 100 case is the skin's own size, which should copy the skin unchanged.
    for (auto [width, height] : { std::pair { 230, 84 }, { 532, 132 }, { 302, 232 }, { 200, 100 } })
    {
        const auto rendered = renderBubbleSkin(skin, width, height);
        ASSERT_EQ(rendered.getWidth(), width);
        ASSERT_EQ(rendered.getHeight(), height);
        const auto tiles = skinTilesFor(width, height);
        auto sourceOf = [&](int x, int y)
        {
            // The first 16 pixels along an axis copy the skin's start, and the last 16 copy its
            // end. At width 230, p = 229 maps to 200 - 1 = 199. Pixels in between repeat one tile
            // from skin offset 16, and the bool tells whether p fell in the frame.
            auto along = [](int p, int size, int skinSize, int tile, int centre)
            {
                if (p < 16)
                    return std::pair { p, true };
                if (p >= size - 16)
                    return std::pair { skinSize - (size - p), true };
                return std::pair { centre + (p - 16) % tile, false };
            };
            auto [sx, xEdge] = along(x, width, 200, tiles.tileWidth, 16);
            auto [sy, yEdge] = along(y, height, 100, tiles.tileHeight, 16);
            // Inside the frame the tiles come from the middle of the skin.
            if (!xEdge && !yEdge)
            {
                // The centre tiles are cut around the skin's middle (100, 50), unlike the edge
                // strips, which tile from just inside the corner. A 99-wide tile starts at column
                // 100 - 49 = 51.
                sx = 100 - tiles.tileWidth / 2 + (x - 16) % tiles.tileWidth;
                sy = 50 - tiles.tileHeight / 2 + (y - 16) % tiles.tileHeight;
            }
            return juce::Point<int>(sx, sy);
        };
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto pixel = rendered.getPixelAt(x, y);
                const auto expected = sourceOf(x, y);
                // Alpha must stay 255, so rendering copies pixels without blending them.
                if (pixel.getRed() != expected.x || pixel.getGreen() != expected.y || pixel.getAlpha() != 255)
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0) << width << " x " << height;
    }
}

TEST(BubbleSkin, TheProgramsSkinLeavesItsRoundedCornersOutOfTheOutline)
{
    ResourceImage skin(true, false, false);
    ASSERT_TRUE(loadResource(skin, 134, "PNG"));
    const auto rendered = renderBubbleSkin(skin.image, 348, 148);
    // The outline must leave out the four outermost corner pixels and (2, 2) inside the rounded
    // top-left. It must still hold points one pixel from the top or left edge away from the
    // corners, such as (16, 1) and (1, 74).
    const auto outline = opaqueOutline(rendered, 128);
    for (auto corner : { juce::Point<int>(0, 0), { 347, 0 }, { 0, 147 }, { 347, 147 }, { 2, 2 } })
        EXPECT_FALSE(outline.containsPoint(corner)) << corner.toString();
    for (auto inside : { juce::Point<int>(174, 74), { 16, 1 }, { 1, 74 }, { 200, 146 } })
        EXPECT_TRUE(outline.containsPoint(inside)) << inside.toString();
}

TEST(BubbleContent, SizeWithAndWithoutTheLabel)
{
    struct Case
    {
        const char* what;
        float textWidth, textHeight;
        int labelWidth;
        bool label;
        int labelHeight;
        juce::Point<int> content, bubble;
    };
    // Content width is the text width rounded up plus 16, but never less than the minimum, and the
    // minimum is 200 or the label width plus 16, whichever is larger. So 300.5 gives 317, and a
    // 250 label gives 266. Height is the text height plus 53, plus 25 for a label 17 high or 20
    // for a smaller one. The bubble is the content plus 30, rounded up to an even number: 317 + 30
    // = 347 becomes 348, and 53 + 30 = 83 becomes 84.
    const Case cases[] = {
        { "empty text", 0.0f, 0.0f, 0, false, 0, { 200, 53 }, { 230, 84 } },
        { "short text", 120.0f, 20.0f, 0, false, 0, { 200, 73 }, { 230, 104 } },
        { "wide text", 300.5f, 40.0f, 0, false, 0, { 317, 93 }, { 348, 124 } },
        { "label of height 17", 300.5f, 40.0f, 150, true, 17, { 317, 118 }, { 348, 148 } },
        { "small label gets 20", 300.0f, 40.0f, 100, true, 10, { 316, 113 }, { 346, 144 } },
        { "label wider than the text", 100.0f, 20.0f, 250, true, 17, { 266, 98 }, { 296, 128 } },
        { "label narrower than 184", 100.0f, 20.0f, 150, true, 17, { 200, 98 }, { 230, 128 } },
    };
    for (const auto& c : cases)
    {
        const int minimum = minimumContentWidthFor(c.labelWidth);
        const auto content = contentSizeFor(c.textWidth, c.textHeight, minimum, 37, labelAreaFor(c.label, c.labelHeight));
        EXPECT_EQ(content, c.content) << c.what;
        EXPECT_EQ(bubbleSizeFor(content), c.bubble) << c.what;
    }
}

TEST(BubbleContent, OnlyEnlargementsWidenTheLayout)
{
    struct Case
    {
        float scale;
        int labelWidth, expected;
    };
    // The width is 480 for scales up to 1, then grows 240 per unit above 1, so 1.25 gives 540 and
    // 3 gives 960. A wider label raises it, so 520 beats 480 at scale 1 but not 720 at scale 2.
    const Case cases[] = {
        { 2.0f, 0, 720 }, { 0.8f, 0, 480 }, { 1.0f, 0, 480 }, { 1.5f, 0, 600 }, { 3.0f, 0, 960 },
        { 1.25f, 0, 540 }, { 1.0f, 520, 520 }, { 2.0f, 520, 720 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(layoutWidthFor(c.scale, c.labelWidth), c.expected) << c.scale << " " << c.labelWidth;
}

TEST(BubbleContent, LineBalancingNarrowsUntilTheLastLineIsFull)
{
    // Twelve words of 50 pixels, set greedily: how a paragraph wraps at a width.
    auto words = [](int count)
    {
        return [count](int width)
        {
            std::vector<float> lines;
            // Even a width below 50 takes one word per line, so the loop always ends.
            const int perLine = std::max(1, width / 50);
            for (int left = count; left > 0; left -= perLine)
                lines.push_back(50.0f * (float) std::min(perLine, left));
            return lines;
        };
    };
    std::vector<int> tried;
    // Records every width balancedLayoutWidth tries, to check where it starts, its step and where
    // it stops.
    auto recording = [&](int width)
    {
        tried.push_back(width);
        return words(12)(width);
    };
    // 480: 9 + 3 words, 440: 8 + 4, 390: 7 + 5, 340: 6 + 6, balanced.
    EXPECT_EQ(balancedLayoutWidth(480, 0, recording), 340);
    EXPECT_EQ(tried.front(), 480);
    // Trials step down 10 pixels at a time from the starting width.
    EXPECT_EQ(tried[1], 470);
    EXPECT_EQ(tried.back(), 340);

    EXPECT_EQ(balancedLayoutWidth(480, 0, words(3)), 480) << "one line stays at the full width";
    // 9+9+1, 8+8+3, 7+7+5, 6+6+6+1, 5+5+5+4 (0.8, first at 290): none above 0.9, the best wins.
    EXPECT_EQ(balancedLayoutWidth(480, 0, words(19)), 290);
    // The label's width bounds the narrowing: above 350 the best is 7 + 5, first at 390.
    EXPECT_EQ(balancedLayoutWidth(480, 350, words(12)), 390);
    // No trial at all when the label is as wide as the layout.
    tried.clear();
    // With a label as wide as the start width there is no room to narrow, so the width function is
    // never called.
    EXPECT_EQ(balancedLayoutWidth(480, 480, recording), 480);
    EXPECT_TRUE(tried.empty());
}

TEST(RightToLeftLines, SentencesStartLinesAndLongOnesAreCutFromTheRight)
{
    // Ten pixels a character. Letters stand for right-to-left words in visual order: a reader
    // starts at the right end, so "!three two one" reads "one two three!".
    auto measure = [](const juce::String& text) { return 10.0f * (float) text.length(); };
    struct Case
    {
        const char* what;
        const char* text;
        float width;
        juce::StringArray lines;
    };
    // At width 80, which is eight characters, "!three two one" is too long, so its longest right
    // end that fits, "two one", becomes a line and "!three" follows. The sentence ".five four " is
    // treated the same way.
    const Case cases[] = {
        { "all fits", "!three two one.five four", 1000.0f, { "!three two one", ".five four" } },
        { "long sentences", "!three two one.five four ", 80.0f, { "two one", "!three", "four", ".five" } },
        { "a mark inside a number", "!is 3.5 pi", 1000.0f, { "!is 3.5 pi" } },
        { "a run of marks", "?!why .so", 1000.0f, { "?!why", ".so" } },
        { "given lines are kept", "!one\n\n?two", 1000.0f, { "!one", "", "?two" } },
        { "a word wider than the width", "abcdefghijkl", 50.0f, { "abcdefghijkl" } },
        { "the last word alone", "xx abcdefghijkl", 50.0f, { "abcdefghijkl", "xx" } },
        { "no mark at all", "c b a", 20.0f, { "a", "b", "c" } },
        { "the longest right end that fits", "c b a", 30.0f, { "b a", "c" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrapRightToLeft(juce::String(c.text), c.width, measure).joinIntoString("|"),
                  c.lines.joinIntoString("|"))
            << c.what;
}
