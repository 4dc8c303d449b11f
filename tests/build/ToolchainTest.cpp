#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

// Guards the build itself: the JUCE library linked into every binary works, and text
// written as UTF-8 in the sources arrives as the characters meant.
TEST(Build, JuceStringsKeepNonAsciiText)
{
    const auto text = juce::String::fromUTF8("Übersetzen aus: \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d");
    EXPECT_EQ(text.length(), 20);
    EXPECT_EQ(text[0], (juce::juce_wchar) 0x00DC);
    EXPECT_EQ(text.toUTF8().sizeInBytes() - 1, (size_t) 25);
}
