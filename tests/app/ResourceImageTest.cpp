/*
 * Tests the resource loader. What a record keeps depends on its three constructor options, and
 * lookups are keyed by id and type together. Extraction writes a file or removes it. Outlining and
 * trimming keep pixels of at least half alpha (128 of 255).
 */
#include <gtest/gtest.h>
#include "presentation/ResourceImage.h"
#include "support/TestSupport.h"

using namespace polyglade;

TEST(ResourceImage, OptionsDecideWhatTheRecordHolds)
{
    // With these options the record keeps the raw bytes and decodes no image.
    ResourceImage raw(false, false, true);
    ASSERT_TRUE(loadResource(raw, 134, "PNG"));
    EXPECT_GT(raw.size, 100u);
    EXPECT_NE(raw.data, nullptr);
    EXPECT_FALSE(raw.image.isValid());

    // The bubble skin carries a soft shadow below half alpha around its body.
    ResourceImage plain;
    ASSERT_TRUE(loadResource(plain, 134, "PNG"));
    // Trimming cuts off the shadow, which brings the width from over 200 down to 200.
    ResourceImage trimmed(true, false, false);
    ASSERT_TRUE(loadResource(trimmed, 134, "PNG"));
    EXPECT_GT(plain.image.getWidth(), 200);
    EXPECT_EQ(trimmed.image.getWidth(), 200);
    EXPECT_EQ(trimmed.image.getHeight(), 100);
    EXPECT_EQ(trimmed.size, 0u) << "trimming frees the record's bytes";

    ResourceImage drawable(true, true, false);
    ASSERT_TRUE(loadResource(drawable, 105, "RCDATA"));
    ASSERT_NE(drawable.drawable, nullptr);
    ASSERT_NE(drawable.drawableBounds, nullptr);
    EXPECT_EQ(*drawable.drawableBounds, juce::Rectangle<int>(0, 0, 26, 25));

    drawable.free();
    EXPECT_EQ(drawable.drawable, nullptr);
    EXPECT_EQ(drawable.size, 0u);
}

TEST(ResourceImage, UnknownResourcesAreNotFound)
{
    ResourceImage record(false, false, true);
    EXPECT_FALSE(loadResource(record, 999, "PNG"));
    // Id 134 exists as PNG, so this lookup fails only because the type differs.
    EXPECT_FALSE(loadResource(record, 134, "RCDATA")) << "the type is part of the key";
    EXPECT_EQ(record.size, 0u);
    EXPECT_TRUE(resourceBytes(999, "PNG").isEmpty());
}

TEST(ResourceImage, ExtractWritesTheBytesAndAMissingIdDeletesTheTarget)
{
    test::TemporaryFolder temp;
    const auto target = temp.file("font.otf");
    extractResource(131, "RCDATA", target);
    ASSERT_TRUE(target.existsAsFile());
    EXPECT_EQ(target.getSize(), (juce::int64) resourceBytes(131, "RCDATA").getSize());

    extractResource(131, "RCDATA", target); // replacing an existing file works too
    EXPECT_TRUE(target.existsAsFile());

    extractResource(999, "DLL", target);
    EXPECT_FALSE(target.exists());
    // No children means that neither the target nor a temporary copy remains.
    EXPECT_EQ(temp.folder().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0)
        << "no temporary file is left behind";
}

TEST(ResourceImage, OutlineAndTrimFollowHalfAlpha)
{
    // 6 x 4 picture: alpha 255 at (1,1) and (2,1), 128 at (4,2), 127 at (0,3).
    juce::Image image(juce::Image::ARGB, 6, 4, true);
    image.setPixelAt(1, 1, juce::Colours::red);
    image.setPixelAt(2, 1, juce::Colours::red);
    image.setPixelAt(4, 2, juce::Colours::blue.withAlpha((juce::uint8) 128));
    image.setPixelAt(0, 3, juce::Colours::green.withAlpha((juce::uint8) 127));

    const auto outline = opaqueOutline(image);
    EXPECT_TRUE(outline.containsPoint(1, 1));
    EXPECT_TRUE(outline.containsPoint(2, 1));
    EXPECT_TRUE(outline.containsPoint(4, 2));
    EXPECT_FALSE(outline.containsPoint(0, 3));
    // (3,1) lies inside the bounds but is transparent, so the outline follows pixels, not a box.
    EXPECT_FALSE(outline.containsPoint(3, 1));
    // The opaque pixels span x 1 to 4 and y 1 to 2, which gives a 4 by 2 box at (1,1).
    EXPECT_EQ(outline.getBounds(), juce::Rectangle<int>(1, 1, 4, 2));

    const auto trimmed = trimImageToOpaque(image);
    EXPECT_EQ(trimmed.getBounds(), juce::Rectangle<int>(0, 0, 4, 2));
    // The trimmed image starts at the old (1,1), so its first pixel is that red one.
    EXPECT_EQ(trimmed.getPixelAt(0, 0), image.getPixelAt(1, 1));

    juce::Image empty(juce::Image::ARGB, 3, 3, true);
    EXPECT_EQ(trimImageToOpaque(empty).getBounds(), empty.getBounds()) << "nothing opaque: kept as it is";
}
