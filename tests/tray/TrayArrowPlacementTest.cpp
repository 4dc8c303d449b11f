#include <gtest/gtest.h>
#include "app/TrayArrow.h"
#include <cctype>
#include <string>

using polyglade::ArrowPlacement;
using polyglade::arrowPlacement;

namespace
{
struct PlacementCase
{
    const char* name;
    juce::Rectangle<int> work, whole;
    ArrowPlacement expected;
};

// Arrow picture 60 x 90 (pw x ph), as the program's arrow.
constexpr int pw = 60, ph = 90;

const PlacementCase placementCases[] = {
    { "taskbar at the bottom", { 0, 0, 1920, 1040 }, { 0, 0, 1920, 1080 }, { 1730, 1040 - ph, 0 } },
    { "taskbar at the top", { 0, 40, 1920, 1040 }, { 0, 0, 1920, 1080 }, { 1730, 40, 180 } },
    { "taskbar on the left", { 60, 0, 1860, 1080 }, { 0, 0, 1920, 1080 }, { 60, 1080 - pw, -90 } },
    { "taskbar on the right", { 0, 0, 1860, 1080 }, { 0, 0, 1920, 1080 }, { 1860 - ph, 1080 - pw, 90 } },
    { "no taskbar (hidden automatically)", { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1080 }, { 0, 0, 0 } },
    { "small screen, taskbar at the bottom", { 0, 0, 800, 570 }, { 0, 0, 800, 600 }, { 610, 570 - ph, 0 } },
    // Panels at top and bottom (some X11 desktops): the top one wins.
    { "panels at top and bottom", { 0, 24, 1920, 1032 }, { 0, 0, 1920, 1080 }, { 1730, 24, 180 } },
    // A left launcher with a top panel: the left edge wins and ends the tests.
    { "left launcher and top panel", { 64, 24, 1856, 1056 }, { 0, 0, 1920, 1080 }, { 64, 1080 - pw, -90 } },
    // Main monitor right of another one (X11 lets the primary monitor start anywhere).
    { "main monitor not at the origin", { 1920, 0, 1280, 984 }, { 1920, 0, 1280, 1024 }, { 1920 + 1280 - 190, 984 - ph, 0 } },
};

class ArrowPlacementTable : public testing::TestWithParam<PlacementCase> {};
}

TEST_P(ArrowPlacementTable, FindsTheTaskbarEdge)
{
    const auto& c = GetParam();
    const auto p = arrowPlacement(c.work, c.whole, pw, ph);
    EXPECT_EQ(p.x, c.expected.x) << c.name;
    EXPECT_EQ(p.y, c.expected.y) << c.name;
    EXPECT_EQ(p.turn, c.expected.turn) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Edges, ArrowPlacementTable, testing::ValuesIn(placementCases),
                         [](const auto& info)
                         {
                             std::string name;
                             for (const char* p = info.param.name; *p != 0; ++p)
                                 name += std::isalnum((unsigned char) *p) ? *p : '_';
                             return name;
                         });

namespace
{
// A 3 x 2 picture with six different pixels, some half transparent:
//   row 0: A B C
//   row 1: D E F
juce::Image asymmetricPicture()
{
    juce::Image image(juce::Image::ARGB, 3, 2, true);
    const juce::Colour colours[2][3] = {
        { juce::Colour(0xffff0000), juce::Colour(0xff00ff00), juce::Colour(0x800000ff) },
        { juce::Colour(0xff102030), juce::Colour(0x00000000), juce::Colour(0xc0a0b0c0) },
    };
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            image.setPixelAt(c, r, colours[r][c]);
    return image;
}

juce::uint32 argbAt(const juce::Image& image, int c, int r)
{
    // Raw stored value: a turn must copy pixels, not recompute them.
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    return reinterpret_cast<const juce::PixelARGB*>(data.getPixelPointer(c, r))->getNativeARGB();
}

struct TurnCase
{
    int turn;
    int width, height;
    // For every pixel of the result, the source pixel it comes from, row by row.
    std::vector<std::pair<int, int>> sourceOf;
};

const TurnCase turnCases[] = {
    // 180: rows swapped.   D E F / A B C
    { 180, 3, 2, { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 0, 0 }, { 1, 0 }, { 2, 0 } } },
    // 90: transposed.      A D / B E / C F
    { 90, 2, 3, { { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 }, { 2, 0 }, { 2, 1 } } },
    // -90: quarter clockwise.  D A / E B / F C
    { -90, 2, 3, { { 0, 1 }, { 0, 0 }, { 1, 1 }, { 1, 0 }, { 2, 1 }, { 2, 0 } } },
};

class TurnTable : public testing::TestWithParam<TurnCase> {};
}

TEST_P(TurnTable, MovesEveryPixelToItsPlace)
{
    const auto& c = GetParam();
    const auto picture = asymmetricPicture();
    const auto turned = polyglade::turnedArrowPicture(picture, c.turn);
    ASSERT_EQ(turned.getFormat(), juce::Image::ARGB);
    ASSERT_EQ(turned.getWidth(), c.width);
    ASSERT_EQ(turned.getHeight(), c.height);
    for (int r = 0; r < c.height; ++r)
        for (int col = 0; col < c.width; ++col)
        {
            const auto [sc, sr] = c.sourceOf[(size_t) (r * c.width + col)];
            EXPECT_EQ(argbAt(turned, col, r), argbAt(picture, sc, sr))
                << "turn " << c.turn << ", result pixel (" << col << ", " << r << ")";
        }
}

INSTANTIATE_TEST_SUITE_P(Turns, TurnTable, testing::ValuesIn(turnCases),
                         [](const auto& info) { return info.param.turn < 0 ? std::string("minus90") : std::to_string(info.param.turn); });

TEST(TurnedArrowPicture, OtherTurnsLeaveThePictureAsItIs)
{
    const auto picture = asymmetricPicture();
    for (int turn : { 0, -1, 45, 270 })
        EXPECT_EQ(polyglade::turnedArrowPicture(picture, turn), picture) << turn;
}

TEST(TurnedArrowPicture, TheProgramsArrowPointsWhereTheTaskbarIs)
{
    // The arrow is drawn pointing down: its widest row lies above its tip. After a turn
    // the tip is at the bottom (0), top (180), right (90) or left (-90).
    ResourceImage arrow(true, false, false);
    ASSERT_TRUE(polyglade::loadResource(arrow, 116, "PNG"));
    const auto& picture = arrow.image;

    auto opaqueExtent = [](const juce::Image& image, bool alongRows, int index)
    {
        int count = 0;
        const int length = alongRows ? image.getWidth() : image.getHeight();
        for (int i = 0; i < length; ++i)
            if ((alongRows ? image.getPixelAt(i, index) : image.getPixelAt(index, i)).getAlpha() >= 128)
                ++count;
        return count;
    };

    const int w = picture.getWidth(), h = picture.getHeight();
    EXPECT_LT(opaqueExtent(picture, true, h - 2), w / 3) << "unturned: a narrow tip at the bottom";

    const auto up = polyglade::turnedArrowPicture(picture, 180);
    EXPECT_LT(opaqueExtent(up, true, 1), w / 3) << "180: the tip at the top";

    const auto right = polyglade::turnedArrowPicture(picture, 90);
    EXPECT_LT(opaqueExtent(right, false, right.getWidth() - 2), w / 3) << "90: the tip on the right";

    const auto left = polyglade::turnedArrowPicture(picture, -90);
    EXPECT_LT(opaqueExtent(left, false, 1), w / 3) << "-90: the tip on the left";
    EXPECT_GT(opaqueExtent(left, false, left.getWidth() - 2), 0) << "-90: the shaft reaches the right edge";
}
