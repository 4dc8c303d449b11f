// The committed pictures, icon, cursor and font as the program uses them: sizes, the opaque
// part that trimming keeps, the bubble skin's tiling and the button pictures' background.
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
// Resolves relative paths under src/resources in the source tree named by POLYGLADE_SOURCE_DIR, so
// the tests read the files as committed.
juce::File resourceFile(const juce::String& relativePath)
{
    return juce::File(POLYGLADE_SOURCE_DIR).getChildFile("src/resources").getChildFile(relativePath);
}

juce::Image loadPicture(const juce::String& relativePath)
{
    // A missing or undecodable file gives an invalid image, which is why each test checks isValid
    // before looking at pixels.
    return juce::ImageFileFormat::loadFrom(resourceFile(relativePath));
}

// Bounding box of the pixels whose alpha is at least 128: what the loader keeps of a picture
// when it trims it to its opaque part, and what gives a window its outline.
juce::Rectangle<int> opaqueBox(const juce::Image& image)
{
    // Starts with an inverted box so that the first opaque pixel sets all four edges; if right is
    // still -1 afterwards, no pixel reached alpha 128 and the result is the empty rectangle.
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour(x, y).getAlpha() >= 128)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return {};
    // Edges are inclusive, hence the +1: opaque pixels from x 3 to x 7 give a width of 5.
    return { left, top, right - left + 1, bottom - top + 1 };
}

// Largest difference in any one colour channel, with alpha ignored: 10,20,30 against 12,25,29
// gives 5.
int colourDistance(juce::Colour a, juce::Colour b)
{
    return std::max({ std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                      std::abs(a.getBlue() - b.getBlue()) });
}

// Expected decoded size of the whole picture, transparent margins included.
struct PictureSize
{
    const char* file;
    int width, height;
};

class PictureSizes : public testing::TestWithParam<PictureSize>
{
};

TEST_P(PictureSizes, DecodesAtItsSize)
{
    const auto& expected = GetParam();
    const auto image = loadPicture(expected.file);
    ASSERT_TRUE(image.isValid()) << expected.file;
    EXPECT_EQ(image.getWidth(), expected.width) << expected.file;
    EXPECT_EQ(image.getHeight(), expected.height) << expected.file;
}

INSTANTIATE_TEST_SUITE_P(Pictures, PictureSizes,
                         testing::Values(PictureSize { "images/main_window.png", 580, 590 },
                                         PictureSize { "images/minimise_normal.jpg", 26, 25 },
                                         PictureSize { "images/minimise_over.jpg", 26, 25 },
                                         PictureSize { "images/minimise_pressed.jpg", 26, 25 },
                                         PictureSize { "images/close_normal.jpg", 26, 25 },
                                         PictureSize { "images/close_over.jpg", 26, 25 },
                                         PictureSize { "images/close_pressed.jpg", 26, 25 },
                                         PictureSize { "images/keyboard.png", 172, 73 },
                                         PictureSize { "images/envelope.png", 48, 48 },
                                         PictureSize { "images/swap.png", 18, 18 },
                                         PictureSize { "images/swap_over.png", 18, 18 },
                                         PictureSize { "images/about_logo.png", 116, 116 },
                                         PictureSize { "images/tray_icon.png", 32, 32 },
                                         PictureSize { "images/tray_icon_small.png", 29, 27 },
                                         PictureSize { "images/bubble_logo.png", 156, 37 }));

// Expected size of the opaque box, not of the file; the two differ wherever a picture has a
// transparent margin.
struct TrimmedPicture
{
    const char* file;
    int width, height;
};

class TrimmedPictures : public testing::TestWithParam<TrimmedPicture>
{
};

TEST_P(TrimmedPictures, OpaquePartHasTheSizeTheWindowsAreBuiltFor)
{
    const auto& expected = GetParam();
    const auto image = loadPicture(expected.file);
    ASSERT_TRUE(image.isValid()) << expected.file;
    // Without an alpha channel every pixel reads as opaque, and the box would just be the image
    // size.
    ASSERT_TRUE(image.hasAlphaChannel()) << expected.file;
    const auto box = opaqueBox(image);
    EXPECT_EQ(box.getWidth(), expected.width) << expected.file;
    EXPECT_EQ(box.getHeight(), expected.height) << expected.file;
}

INSTANTIATE_TEST_SUITE_P(Pictures, TrimmedPictures,
                         testing::Values(TrimmedPicture { "images/main_window.png", 580, 590 },
                                         TrimmedPicture { "images/bubble_skin.png", 200, 100 },
                                         TrimmedPicture { "images/update_window.png", 400, 250 }));

TEST(MainWindowPicture, CornersAreTransparentAndTabsAndButtonsSitOnOpaquePaper)
{
    const auto image = loadPicture("images/main_window.png");
    ASSERT_EQ(image.getBounds(), juce::Rectangle<int>(0, 0, 580, 590));
    const int w = image.getWidth(), h = image.getHeight();
    // Alpha under 128 in all four corners means the outline taken from this picture cuts the
    // corners away.
    for (auto corner : { juce::Point<int>(0, 0), juce::Point<int>(w - 1, 0), juce::Point<int>(0, h - 1),
                         juce::Point<int>(w - 1, h - 1) })
        EXPECT_LT(image.getPixelAt(corner.x, corner.y).getAlpha(), 128) << corner.toString();

    // The settings tabs fill (44, 245) with size (W - 88) x (H - 290); the two buttons of
    // 26 x 25 sit at x = W - 26 - 16 and directly left of it, 12 from the top.
    const juce::Rectangle<int> tabs(44, 245, w - 88, h - 290);
    // Both buttons as one rectangle: x = 580 - 26 - 16 - 26 = 512 and 52 wide, covering the
    // minimise picture at 512 and the close picture at 538.
    const juce::Rectangle<int> buttons(w - 26 - 16 - 26, 12, 2 * 26, 25);
    for (auto area : { tabs, buttons })
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 255) << x << "," << y;

    // JPEG has no alpha: the button pictures carry the colour of the picture behind them.
    const auto background = image.getPixelAt(buttons.getX(), buttons.getY());
    // The top-left pixel of the button area stands for the paper colour. Every pixel there must
    // lie within 1 of it, and each JPEG's corners within 6, leaving room for lossy compression.
    for (int y = buttons.getY(); y < buttons.getBottom(); ++y)
        for (int x = buttons.getX(); x < buttons.getRight(); ++x)
            ASSERT_LE(colourDistance(image.getPixelAt(x, y), background), 1) << x << "," << y;
    for (auto name : { "minimise_normal", "minimise_over", "minimise_pressed", "close_normal",
                       "close_over", "close_pressed" })
    {
        const auto button = loadPicture(juce::String("images/") + name + ".jpg");
        ASSERT_TRUE(button.isValid()) << name;
        // The button pictures are 26 x 25, so (25, 24) is the last pixel of each.
        for (auto corner : { juce::Point<int>(0, 0), juce::Point<int>(25, 0), juce::Point<int>(0, 24),
                             juce::Point<int>(25, 24) })
            EXPECT_LE(colourDistance(button.getPixelAt(corner.x, corner.y), background), 6)
                << name << " " << corner.toString();
    }
}

TEST(BubbleSkin, TrimmedSkinTilesAlongItsEdgesAndMatchesTheCloseButton)
{
    const auto file = loadPicture("images/bubble_skin.png");
    // The skin is cut to its opaque box first, so every coordinate below is relative to that 200 x
    // 100 area.
    const auto skin = file.getClippedImage(opaqueBox(file));
    ASSERT_EQ(skin.getBounds(), juce::Rectangle<int>(0, 0, 200, 100));

    // The bubble copies 16-pixel corners, tiles up to 168 pixels of the top and bottom edge
    // from x = 16, up to 68 pixels of the side edges from y = 16, and tiles its centre.
    for (int y = 0; y < 16; ++y)
        for (int x = 17; x < 184; ++x)
        {
            // Every column from 17 to 183 in the 16 rows at top and bottom must equal column 16,
            // so any tiled length of the strip looks alike. The next loop does the same for rows
            // 17 to 83 of the side strips against row 16.
            ASSERT_EQ(skin.getPixelAt(x, y), skin.getPixelAt(16, y)) << "top " << x << "," << y;
            ASSERT_EQ(skin.getPixelAt(x, 99 - y), skin.getPixelAt(16, 99 - y)) << "bottom " << x;
        }
    for (int x = 0; x < 16; ++x)
        for (int y = 17; y < 84; ++y)
        {
            ASSERT_EQ(skin.getPixelAt(x, y), skin.getPixelAt(x, 16)) << "left " << x << "," << y;
            ASSERT_EQ(skin.getPixelAt(199 - x, y), skin.getPixelAt(199 - x, 16)) << "right " << y;
        }
    // The sample at 100,50 must fill the whole inner 168 x 68 area, and it must be opaque and
    // bright.
    const auto fill = skin.getPixelAt(100, 50);
    for (int y = 16; y < 84; ++y)
        for (int x = 16; x < 184; ++x)
            ASSERT_EQ(skin.getPixelAt(x, y), fill) << "centre " << x << "," << y;
    EXPECT_EQ(fill.getAlpha(), 255);
    EXPECT_GT(fill.getBrightness(), 0.9f);

    // The bubble shows the close button pictures at (W - 26 - 6, 6): on the skin's fill.
    const auto button = loadPicture("images/close_normal.jpg");
    EXPECT_LE(colourDistance(button.getPixelAt(0, 0), fill), 6);
    // 200 - 26 - 6 = 168, so in a skin-sized bubble the button's top-left pixel at 168,6 falls on
    // the fill.
    EXPECT_EQ(skin.getPixelAt(200 - 26 - 6, 6), fill);
}

// Icon and cursor files: header, directory entries and that every image lies in the file.
struct IconEntry
{
    // field1 and field2 are the 16-bit values at bytes 4 and 6 of a 16-byte directory entry; the
    // cursor test reads them as the hot spot.
    int width, height, field1, field2;
};

std::vector<IconEntry> readIconDirectory(const juce::File& file, int expectedType)
{
    juce::MemoryBlock data;
    EXPECT_TRUE(file.loadFileAsData(data)) << file.getFullPathName();
    std::vector<IconEntry> entries;
    // Data shorter than the 6-byte header gives no entries. The loop also stops at the first entry
    // that would run past the data, so a truncated file yields fewer entries and fails the
    // callers' count checks.
    if (data.getSize() < 6)
        return entries;
    // Little-endian reads: bytes 0x34 then 0x12 give 0x1234. Masking with 0xff undoes the sign
    // extension of char.
    auto u16 = [&](size_t at) { return ((int) data[at] & 0xff) | (((int) data[at + 1] & 0xff) << 8); };
    auto u32 = [&](size_t at) { return (juce::uint32) u16(at) | (juce::uint32) u16(at + 2) << 16; };
    EXPECT_EQ(u16(0), 0);
    // In the icon format, type 1 marks an icon file and type 2 a cursor file, which is what the
    // two callers pass.
    EXPECT_EQ(u16(2), expectedType);
    const int count = u16(4);
    for (int i = 0; i < count && 6 + 16 * (size_t) (i + 1) <= data.getSize(); ++i)
    {
        const size_t at = 6 + 16 * (size_t) i;
        const int w = (int) data[at] & 0xff, h = (int) data[at + 1] & 0xff;
        const auto size = u32(at + 8), offset = u32(at + 12);
        // Each image's bytes, size of them starting at offset, must end within the file.
        EXPECT_LE((size_t) offset + size, data.getSize()) << "entry " << i;
        // A width or height byte of 0 stands for 256, which is how the 256-pixel icon entry reads
        // as 256.
        entries.push_back({ w == 0 ? 256 : w, h == 0 ? 256 : h, u16(at + 4), u16(at + 6) });
    }
    return entries;
}

TEST(ProgramIcon, CarriesFourSizes)
{
    const auto entries = readIconDirectory(resourceFile("images/polyglade.ico"), 1);
    ASSERT_EQ(entries.size(), 4u);
    const int sizes[] = { 16, 32, 48, 256 };
    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ(entries[i].width, sizes[i]);
        EXPECT_EQ(entries[i].height, sizes[i]);
    }
}

TEST(BusyCursor, IsOneCursorOf32PixelsWithItsHotSpotInside)
{
    const auto entries = readIconDirectory(resourceFile("images/busy.cur"), 2);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].width, 32);
    EXPECT_EQ(entries[0].height, 32);
    EXPECT_GE(entries[0].field1, 0); // hot spot x
    EXPECT_LT(entries[0].field1, 32);
    EXPECT_GE(entries[0].field2, 0); // hot spot y
    EXPECT_LT(entries[0].field2, 32);
}

TEST(InterfaceFont, IsAnOpenTypeFontWithItsLicenceBesideIt)
{
    juce::MemoryBlock font;
    ASSERT_TRUE(resourceFile("fonts/texgyreadventor-regular.otf").loadFileAsData(font));
    ASSERT_GT(font.getSize(), 4u);
    // OpenType fonts with CFF outlines begin with the tag OTTO.
    EXPECT_EQ(juce::String::fromUTF8(static_cast<const char*>(font.getData()), 4), "OTTO");
    EXPECT_TRUE(resourceFile("fonts/GUST-FONT-LICENSE.txt").existsAsFile());
#ifdef _WIN32
    GTEST_SKIP() << "JUCE's memory typeface reports no family name under GDI; the Windows path "
                    "registers the carried font with the system instead, which is not built yet";
#else
    // Builds a typeface from the bytes in memory; the family name read back must be the font's
    // own.
    const auto typeface = juce::Typeface::createSystemTypefaceFor(font.getData(), font.getSize());
    ASSERT_NE(typeface, nullptr);
    EXPECT_EQ(typeface->getName(), "TeX Gyre Adventor");
#endif
}
}
