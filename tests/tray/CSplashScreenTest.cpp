/*
 * Tests CSplashScreen, the borderless picture window that shows a PNG resource with an optional
 * caption and closes itself on request. The first test shows the window and checks its title,
 * always-on-top state, size equal to the picture, centring on the primary display, and a shape
 * that follows the picture's alpha. It then checks that only requestClose, through a timer,
 * removes the window. The second test prepares two hidden windows at a fixed position, one with a
 * caption, and locates the caption by comparing their snapshots. Both tests need a display and
 * skip without one.
 */
#include <gtest/gtest.h>
#include "app/CSplashScreen.h"
#include "presentation/ResourceImage.h"
#include "support/TestSupport.h"
#include "tray/WindowProbe.h"

using polyglade::test::pumpMessages;

namespace
{
juce::Image updatePicture()
{
    // Loads resource 133 of type PNG into a juce::Image; the test asserts that the load gave a
    // valid image.
    ResourceImage picture(true, false, false);
    polyglade::loadResource(picture, 133, "PNG");
    return picture.image;
}

// Pixels of the caption: those that differ between a window drawn with and without it.
juce::Rectangle<int> captionPixels(const juce::Image& with, const juce::Image& without)
{
    // Returns the bounding box of the differing pixels, or an empty rectangle when the two images
    // match everywhere.
    juce::Rectangle<int> box;
    bool any = false;
    for (int y = 0; y < with.getHeight(); ++y)
        for (int x = 0; x < with.getWidth(); ++x)
            if (with.getPixelAt(x, y) != without.getPixelAt(x, y))
            {
                const juce::Rectangle<int> pixel(x, y, 1, 1);
                box = any ? box.getUnion(pixel) : pixel;
                any = true;
            }
    return box;
}
}

TEST(CSplashScreen, ShowsThePictureShapedOnTopAndClosesOnlyWhenAsked)
{
    if (!polyglade::test::displayAvailable())
        GTEST_SKIP() << "no display";

    const auto picture = updatePicture();
    ASSERT_TRUE(picture.isValid());

    // The window is created with new and never deleted by the test. The SafePointer becomes null
    // once the window deletes itself after a close request.
    auto* window = new CSplashScreen();
    juce::Component::SafePointer<CSplashScreen> alive(window);
    EXPECT_TRUE(window->isOpaque());
    window->showPicture("Aktualisiere", picture, "Aktualisiere 1.62 --> 1.70");

    EXPECT_EQ(window->getName(), "Aktualisiere");
    EXPECT_TRUE(window->isOnDesktop());
    EXPECT_TRUE(polyglade::test::windowIsShown(*window));
    EXPECT_TRUE(polyglade::test::windowIsAlwaysOnTop(*window));
    EXPECT_EQ(window->getWidth(), picture.getWidth());
    EXPECT_EQ(window->getHeight(), picture.getHeight());

    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_LE(std::abs(window->getBounds().getCentreX() - screen.getCentreX()), 1) << "centred";
    EXPECT_LE(std::abs(window->getBounds().getCentreY() - screen.getCentreY()), 1) << "centred";

    // The outline follows the picture's alpha, pixel for pixel: the rounded corners are
    // cut away and let clicks through.
    const auto shape = polyglade::test::windowShape(*window);
    int outside = 0, mismatches = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            // Pixels with alpha of at least 128 count as inside the shape. Every pixel must agree
            // with the window shape, and at least one transparent pixel must exist so that the
            // check means something.
            const bool opaque = picture.getPixelAt(x, y).getAlpha() >= 128;
            outside += opaque ? 0 : 1;
            mismatches += shape.containsPoint(x, y) == opaque ? 0 : 1;
        }
    EXPECT_GT(outside, 0) << "the picture has transparent corners";
    EXPECT_EQ(mismatches, 0);
    EXPECT_FALSE(shape.containsPoint(0, 0));
    EXPECT_TRUE(shape.containsPoint(picture.getWidth() / 2, picture.getHeight() / 2));

    // Nothing but the request closes it.
    pumpMessages(200);
    ASSERT_NE(alive.getComponent(), nullptr);

    window->requestClose();
    EXPECT_NE(alive.getComponent(), nullptr) << "it goes on its timer, not at once";
    const auto start = juce::Time::getMillisecondCounter();
    // Pumps messages for at most 250 ms while waiting for the timer to delete the window.
    while (alive.getComponent() != nullptr && juce::Time::getMillisecondCounter() - start < 250)
        pumpMessages(10);
    EXPECT_EQ(alive.getComponent(), nullptr) << "gone within a few 50 ms ticks";
}

TEST(CSplashScreen, PreparedHiddenAtItsPositionAndDrawsTheCaptionCentredAboveTheBottom)
{
    if (!polyglade::test::displayAvailable())
        GTEST_SKIP() << "no display";

    const auto picture = updatePicture();
    juce::Component::SafePointer<CSplashScreen> plain(new CSplashScreen());
    juce::Component::SafePointer<CSplashScreen> captioned(new CSplashScreen());
    // Position and hidden start are set before showPicture, which must honour both.
    for (auto* window : { plain.getComponent(), captioned.getComponent() })
    {
        window->setPosition(120, 80);
        window->setStartVisible(false);
    }
    plain->showPicture("Plain", picture, {});
    captioned->showPicture("Captioned", picture, "Aktualisiere 1.62 --> 1.70");

    EXPECT_TRUE(captioned->isOnDesktop());
    EXPECT_FALSE(captioned->isVisible());
    EXPECT_FALSE(polyglade::test::windowIsShown(*captioned));
    EXPECT_EQ(captioned->getPosition(), juce::Point<int>(120, 80));
    EXPECT_EQ(captioned->getScreenPosition(), juce::Point<int>(120, 80));

    // Both windows draw the same picture at the same size, so the only pixels that differ are the
    // caption.
    const auto with = captioned->createComponentSnapshot(captioned->getLocalBounds());
    const auto without = plain->createComponentSnapshot(plain->getLocalBounds());
    const auto text = captionPixels(with, without);
    ASSERT_FALSE(text.isEmpty()) << "the caption is drawn";

    const int w = picture.getWidth(), h = picture.getHeight();
    // The baseline is measured up from the picture's bottom edge. The box may reach 6 pixels below
    // it for descenders and must come within 2 pixels above it. Its top must lie within one
    // caption height above the baseline.
    const int baseline = h - CSplashScreen::captionBaselineFromBottom;
    EXPECT_LE(text.getBottom(), baseline + 6) << "the baseline is 60 pixels above the bottom (descenders aside)";
    EXPECT_GE(text.getBottom(), baseline - 2);
    EXPECT_GT(text.getY(), baseline - CSplashScreen::captionHeight) << "one line of height 21";
    EXPECT_LE(std::abs(text.getCentreX() - w / 2), 3) << "centred";

    // Hidden windows also close on request, within 150 ms of pumping.
    for (auto* window : { plain.getComponent(), captioned.getComponent() })
        window->requestClose();
    pumpMessages(150);
    EXPECT_EQ(plain.getComponent(), nullptr);
    EXPECT_EQ(captioned.getComponent(), nullptr);
}
