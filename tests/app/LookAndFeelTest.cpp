#include <gtest/gtest.h>
#include "app/OldSchoolLookAndFeel.h"

TEST(OldSchoolLookAndFeel, CenturyGothicResolvesToTheCarriedFontWhenNotInstalled)
{
    auto carried = OldSchoolLookAndFeel::carriedTypeface();
    ASSERT_NE(carried, nullptr);
    EXPECT_EQ(carried->getName(), "TeX Gyre Adventor");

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
