/*
 * Checks how the look-and-feel resolves typeface names. A requested family that is not installed
 * falls back to the carried font, the interface typeface also answers for the default sans-serif
 * name, and each interface language's sample text finds a glyph for every character in the
 * typeface chosen for it.
 */
#include <gtest/gtest.h>
#include "app/OldSchoolLookAndFeel.h"
#include "presentation/FontResolver.h"
#include "presentation/CarriedFont.h"

TEST(OldSchoolLookAndFeel, CenturyGothicResolvesToTheCarriedFontWhenNotInstalled)
{
    auto carried = polyglade::CarriedFont::typeface();
    ASSERT_NE(carried, nullptr);
    EXPECT_EQ(carried->getName(), "TeX Gyre Adventor");

    // When the family is installed the fallback is never taken, and the rest would test nothing.
    if (juce::Font::findAllTypefaceNames().contains("Century Gothic", true))
        GTEST_SKIP() << "Century Gothic is installed here and is used as it is";

    OldSchoolLookAndFeel lookAndFeel;
    auto resolved = lookAndFeel.getTypefaceForFont(juce::Font("Century Gothic", 17.0f, juce::Font::plain));
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(resolved->getName(), "TeX Gyre Adventor");

    // The interface typeface stands behind the default sans-serif name.
    lookAndFeel.setInterfaceTypeface("Century Gothic");
    auto byDefault = lookAndFeel.getTypefaceForFont(juce::Font(17.0f));
    ASSERT_NE(byDefault, nullptr);
    EXPECT_EQ(byDefault->getName(), "TeX Gyre Adventor");
}

TEST(OldSchoolLookAndFeel, InterfaceFontsHoldTheInterfaceLanguagesLetters)
{
    OldSchoolLookAndFeel lookAndFeel;
    // Each sample is UTF-8 text in the script of its language.
    const struct { const char* language; const char* font; const char* sample; } cases[] = {
        { "Russian", "Century Gothic", "\xd0\x9e\xd0\xba" },
        { "Japanese", "MS Gothic", "\xe8\xa8\x80\xe8\xaa\x9e" },
        { "Hebrew", "Times New Roman", "\xd7\xa9\xd7\x9c" },
    };
    for (const auto& c : cases)
    {
        lookAndFeel.interfaceLanguage = c.language;
        lookAndFeel.setInterfaceTypeface(c.font);
        auto typeface = lookAndFeel.getTypefaceForFont(juce::Font(17.0f));
        ASSERT_NE(typeface, nullptr) << c.language;
        // An empty result means every character of the sample has a glyph.
        EXPECT_TRUE(polyglade::missingCharacters(*typeface, juce::String::fromUTF8(c.sample)).isEmpty()) << c.language;
    }
}
