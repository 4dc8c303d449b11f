/*
 * Checks that HarfBuzz shaping reaches the screen intact. ShapedText and TextShaper must give the
 * same glyph ids, advances and offsets as a direct HarfBuzz call on the same font file. Drawings
 * must then show the glyph reordering that shaping does. The helpers compare 200 x 120 renderings
 * by alpha to find where ink lands, and the last test checks TextShaper::layout's line breaks,
 * line heights and right alignment. Fonts come from FontResolver for Hindi, Thai, Hebrew, Arabic
 * and Japanese text.
 */
#include "presentation/FontFileData.h"
#include "presentation/FontResolver.h"
#include "presentation/GlyphIdTypeface.h"
#include "presentation/ShapedText.h"
#include "presentation/TextShaper.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <hb.h>

using namespace polyglade;

namespace
{
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

struct ReferenceGlyph
{
    unsigned int id;
    int cluster;
    int xAdvance, xOffset, yOffset;
};

// HarfBuzz's own result for the text in the font file the typeface draws from: left to
// right (texts arrive in visual order), the script guessed from the text.
std::vector<ReferenceGlyph> referenceShaping(const juce::Typeface::Ptr& typeface, const juce::String& text)
{
    // Looks up the font file bytes and face index behind the typeface. An empty result means the
    // file was not found, which the caller asserts against.
    FontFileData::Face face;
    if (!FontFileData::find(typeface, face))
        return {};
    // Read-only mode lets HarfBuzz use the bytes in place, so face.bytes must outlive the blob, as
    // it does until the blob is destroyed below.
    auto* blob = hb_blob_create(static_cast<const char*>(face.bytes.getData()), (unsigned int) face.bytes.getSize(),
                                HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    auto* hbFace = hb_face_create(blob, (unsigned int) face.index);
    auto* font = hb_font_create(hbFace);
    auto* buffer = hb_buffer_create();
    // A length of -1 reads up to the terminating null, so the whole text goes in.
    hb_buffer_add_utf8(buffer, text.toRawUTF8(), -1, 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    // Set after the guess, so it overrides the right-to-left direction guessed for Hebrew and
    // Arabic.
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_shape(font, buffer, nullptr, 0);
    unsigned int count = 0;
    const auto* info = hb_buffer_get_glyph_infos(buffer, &count);
    const auto* positions = hb_buffer_get_glyph_positions(buffer, &count);
    std::vector<ReferenceGlyph> glyphs;
    for (unsigned int i = 0; i < count; ++i)
        glyphs.push_back({ info[i].codepoint, (int) info[i].cluster, positions[i].x_advance, positions[i].x_offset,
                           positions[i].y_offset });
    // Destroyed in the reverse order of creation.
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(hbFace);
    hb_blob_destroy(blob);
    return glyphs;
}

struct ShapingCase
{
    const char* language;
    const char* font;
    const char* text;
};

const ShapingCase shapingCases[] = {
    { "Hindi", "Mangal", "हिन्दी" },
    { "Hindi", "Mangal", "क्षत्रिय" },
    { "Hindi", "Mangal", "मैं हिन्दी में लिखी किताबें पढ़ता हूँ।" },
    { "Thai", "Angsana New", "ที่นี่น้ำใส ผู้ใหญ่กิน" },
    { "Hebrew", "Times New Roman", "שָׁלוֹם עֲלֵיכֶם" },
    { "Arabic", "Times New Roman", "مرحبا بالعالم" },
};

// The leftmost column with ink in an image, or -1.
int leftmostInk(const juce::Image& image)
{
    // Scans column by column, so the first column with any pixel above alpha 100 is returned.
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt(x, y).getAlpha() > 100)
                return x;
    return -1;
}

// Pixels that differ between two images in the columns left of `columns`.
int differingPixels(const juce::Image& a, const juce::Image& b, int columns)
{
    int count = 0;
    for (int x = 0; x < columns; ++x)
        for (int y = 0; y < a.getHeight(); ++y)
            if (std::abs(a.getPixelAt(x, y).getAlpha() - b.getPixelAt(x, y).getAlpha()) > 100)
                ++count;
    return count;
}

// The most inked pixels in one column left of `columns`.
int tallestInkColumn(const juce::Image& image, int columns)
{
    int tallest = 0;
    for (int x = 0; x < columns; ++x)
    {
        int inked = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            inked += image.getPixelAt(x, y).getAlpha() > 100 ? 1 : 0;
        tallest = juce::jmax(tallest, inked);
    }
    return tallest;
}

juce::Image drawn(const std::function<void(juce::Graphics&)>& draw)
{
    // Starts transparent, so alpha alone shows where ink was drawn.
    juce::Image image(juce::Image::ARGB, 200, 120, true);
    juce::Graphics g(image);
    g.setColour(juce::Colours::black);
    draw(g);
    return image;
}
}

TEST(Shaping, GlyphsAndAdvancesAreHarfBuzzsOwnFromShapingToDrawing)
{
    for (const auto& c : shapingCases)
    {
        const auto text = utf8(c.text);
        SCOPED_TRACE(std::string(c.language) + ": " + c.text);
        const auto font = FontResolver::instance().fontFor(c.font, c.language, 30.0f, false);
        auto glyphTypeface = GlyphIdTypeface::forTypeface(font.getTypefacePtr());
        ASSERT_NE(glyphTypeface, nullptr) << "the font file of " << font.getTypefaceName() << " was found";
        const auto* byId = dynamic_cast<GlyphIdTypeface*>(glyphTypeface.get());
        // Converts HarfBuzz font units to pixels at this font's height.
        const float unit = byId->harfBuzzFont()->unitScale() * font.getHeight();

        const auto expected = referenceShaping(font.getTypefacePtr(), text);
        ASSERT_FALSE(expected.empty());
        const ShapedText shaped(text, font);
        const auto& glyphs = shaped.getGlyphs();
        ASSERT_EQ(glyphs.size(), expected.size());
        for (size_t i = 0; i < glyphs.size(); ++i)
        {
            EXPECT_EQ(glyphs[i].id, (int) expected[i].id) << "glyph " << i;
            EXPECT_NE(glyphs[i].id, 0) << "glyph " << i << " is the font's missing-glyph box";
            EXPECT_NEAR(glyphs[i].advance, (float) expected[i].xAdvance * unit, 0.001f) << "glyph " << i;
            EXPECT_NEAR(glyphs[i].xOffset, (float) expected[i].xOffset * unit, 0.001f) << "glyph " << i;
            // HarfBuzz offsets grow upward and JUCE's grow downward, hence the sign flip.
            EXPECT_NEAR(glyphs[i].yOffset, -(float) expected[i].yOffset * unit, 0.001f) << "glyph " << i;
        }

        // What is drawn: the laid-out line carries the same glyphs in the same order, at the
        // pen positions the advances give.
        juce::AttributedString attributed;
        attributed.append(text, font);
        // A huge width keeps the text on one line, so the line's runs can be compared glyph for
        // glyph.
        const auto layout = TextShaper::layout(attributed, 1.0e6f);
        ASSERT_EQ(layout.getNumLines(), 1);
        std::vector<juce::TextLayout::Glyph> laidOut;
        for (auto* run : layout.getLine(0).runs)
        {
            EXPECT_NE(dynamic_cast<GlyphIdTypeface*>(run->font.getTypefacePtr().get()), nullptr);
            for (const auto& glyph : run->glyphs)
                laidOut.push_back(glyph);
        }
        ASSERT_EQ(laidOut.size(), expected.size());
        float pen = 0.0f;
        for (size_t i = 0; i < laidOut.size(); ++i)
        {
            EXPECT_EQ(laidOut[i].glyphCode, (int) expected[i].id) << "drawn glyph " << i;
            // Each glyph's anchor is the running pen position plus its own offset, and the pen
            // moves by the advances alone.
            EXPECT_NEAR(laidOut[i].anchor.x, pen + (float) expected[i].xOffset * unit, 0.01f) << "drawn glyph " << i;
            pen += (float) expected[i].xAdvance * unit;
        }
        // The width TextShaper reports is the sum of all shaped advances.
        EXPECT_NEAR(TextShaper::width(text, font), pen, 0.01f);
    }
}

TEST(Shaping, TheVowelSignIIsDrawnBeforeItsConsonant)
{
    const auto font = FontResolver::instance().fontFor("Mangal", "Hindi", 60.0f, false);
    const auto ki = utf8("कि"), ka = utf8("क");
    const juce::Rectangle<float> area(40.0f, 0.0f, 160.0f, 120.0f);

    const auto consonant = drawn([&](juce::Graphics& g) { TextShaper::drawText(g, ka, font, area, juce::Justification::centredLeft); });
    const auto shaped = drawn([&](juce::Graphics& g) { TextShaper::drawText(g, ki, font, area, juce::Justification::centredLeft); });
    const auto unshaped = drawn([&](juce::Graphics& g)
    {
        g.setFont(font);
        // Plain JUCE drawing without shaping, which lays glyphs out in stored order.
        g.drawText(ki, area, juce::Justification::centredLeft, false);
    });

    const int consonantLeft = leftmostInk(consonant);
    ASSERT_GE(consonantLeft, 0);
    // Stored order draws the consonant first and the sign after it: the left part of the
    // drawing is the consonant's. Shaped, the sign comes first: its stem stands where the
    // consonant's left part would be, and the consonant moves right.
    const int leftPart = consonantLeft + 12;
    EXPECT_EQ(differingPixels(unshaped, consonant, leftPart), 0);
    EXPECT_GT(differingPixels(shaped, consonant, leftPart), 100);
    EXPECT_GT(tallestInkColumn(shaped, leftPart), tallestInkColumn(consonant, leftPart) + 15)
        << "the vowel sign's stem, taller than anything of the consonant, is at the left";
}

TEST(Shaping, SmallTextInAFontWithoutLatinLettersKeepsItsMarks)
{
    // JUCE lines small glyphs up with the heights of Latin letters; taken from a font that has
    // none, they came from its missing-glyph box and wiped out the marks above the letters.
    const auto text = utf8("สวัสดี วันนี้ ที่นี่");
    for (const float height : { 17.0f, 20.0f, 24.0f })
    {
        const auto font = FontResolver::instance().fontFor("Angsana New", "Thai", height, false);
        const ShapedText shaped(text, font);
        auto ink = [](const juce::Image& image)
        {
            double sum = 0.0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    sum += image.getPixelAt(x, y).getAlpha();
            return sum;
        };
        // Drawn through JUCE's glyph cache, and as the plain outlines.
        const auto throughCache = drawn([&](juce::Graphics& g)
        {
            juce::GlyphArrangement glyphs;
            // Places the shaped glyphs with their baseline at (5, 60).
            shaped.addTo(glyphs, 5.0f, 60.0f);
            glyphs.draw(g);
        });
        const auto outlines = drawn([&](juce::Graphics& g)
        {
            for (const auto& glyph : shaped.getGlyphs())
            {
                const auto& run = shaped.getRuns()[(size_t) glyph.run];
                juce::Path path;
                run.font.getTypefacePtr()->getOutlineForGlyph(glyph.id, path);
                // Outlines are unit-height, so they are scaled by the font height and moved to the
                // glyph's pen position plus its offsets.
                g.fillPath(path, juce::AffineTransform::scale(run.font.getHeight())
                                     .translated(5.0f + glyph.pen + glyph.xOffset, 60.0f + glyph.yOffset));
            }
        });
        // The two drawings' total ink must agree within 10 percent at each height.
        EXPECT_NEAR(ink(throughCache) / ink(outlines), 1.0, 0.1) << "at " << height;
    }
}

TEST(Shaping, LinesBreakAtSpacesByShapedWidthAndKeepLineBreaks)
{
    const auto font = FontResolver::instance().fontFor("Mangal", "Hindi", 20.0f, false);
    const auto word = utf8("क्षत्रिय");
    const float wordWidth = TextShaper::width(word, font);
    const float spaceWidth = TextShaper::width(" ", font);

    juce::AttributedString text;
    text.append(word + " " + word + " " + word + "\n" + word, font);
    text.setJustification(juce::Justification::centredLeft);
    // Two words fit, three do not.
    const auto layout = TextShaper::layout(text, 2.0f * wordWidth + spaceWidth + 1.0f);
    // The lines are two words, then the third word, then the word after the newline, which starts
    // a line of its own.
    ASSERT_EQ(layout.getNumLines(), 3);
    EXPECT_NEAR(layout.getLine(0).getLineBoundsX().getLength(), 2.0f * wordWidth + spaceWidth, 0.01f);
    EXPECT_NEAR(layout.getLine(1).getLineBoundsX().getLength(), wordWidth, 0.01f);
    EXPECT_EQ(layout.getLine(2).stringRange.getStart(), text.getText().indexOfChar('\n') + 1);
    // Each line is as tall as the font.
    EXPECT_NEAR(layout.getHeight(), 3.0f * font.getHeight(), 0.01f);

    // A word wider than the width gets a line of its own.
    EXPECT_EQ(TextShaper::layout(text, wordWidth / 2.0f).getNumLines(), 4);

    // Japanese writes no spaces: lines end between its characters.
    const auto japaneseFont = FontResolver::instance().fontFor("MS Gothic", "Japanese", 20.0f, false);
    juce::AttributedString japanese;
    japanese.append(utf8("おはようございます今日はとても良い天気ですね散歩に行きましょう"), japaneseFont);
    const auto wrapped = TextShaper::layout(japanese, 200.0f);
    EXPECT_GT(wrapped.getNumLines(), 1);
    EXPECT_LE(wrapped.getWidth(), 200.0f);

    // Right alignment puts every line's end at the same place.
    text.setJustification(juce::Justification::centredRight);
    const auto right = TextShaper::layout(text, 2.0f * wordWidth + spaceWidth + 1.0f);
    for (int i = 0; i < right.getNumLines(); ++i)
        EXPECT_NEAR(right.getLine(i).getLineBoundsX().getEnd(), right.getWidth(), 0.01f) << "line " << i;
}
