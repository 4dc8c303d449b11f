/*
 * Shows the update window through UpdateDialogsOnScreen and checks its caption, name, desktop
 * placement, always-on-top flag and that its size matches PNG resource 133. After
 * closeUpdateWindow the dialogs no longer hand out the window, and the test pumps the message loop
 * until the window has deleted itself.
 */
#include <gtest/gtest.h>
#include "presentation/ResourceImage.h"
#include "app/UpdateDialogsOnScreen.h"
#include "support/TestSupport.h"

// The update window the check shows while it downloads: PNG 133 with the caption, on top,
// gone once the check closes it.
TEST(UpdateWindow, ShowsTheUpdatePictureWithItsCaptionUntilClosed)
{
    // The window goes onto the desktop, so there is nothing to test without a display.
    if (!polyglade::test::displayAvailable())
        GTEST_SKIP() << "no display";

    ResourceImage picture(true, false, false);
    ASSERT_TRUE(polyglade::loadResource(picture, 133, "PNG"));

    UpdateDialogsOnScreen dialogs;
    dialogs.showUpdateWindow("Aktualisiere 1.62 --> 1.70");
    // A SafePointer becomes null once its component is deleted, which lets the test see the
    // self-deletion later on.
    juce::Component::SafePointer<CSplashScreen> window(dialogs.updateWindow());
    ASSERT_NE(window.getComponent(), nullptr);
    EXPECT_EQ(window->getCaption(), "Aktualisiere 1.62 --> 1.70");
    EXPECT_EQ(window->getName(), "Aktualisiere");
    EXPECT_TRUE(window->isOnDesktop());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isAlwaysOnTop());
    EXPECT_EQ(window->getWidth(), picture.image.getWidth());
    EXPECT_EQ(window->getHeight(), picture.image.getHeight());

    dialogs.closeUpdateWindow();
    EXPECT_EQ(dialogs.updateWindow(), nullptr);
    // Runs the message loop for up to 50 rounds of 20 ms, stopping early once the pointer clears,
    // so a deletion carried out through posted messages has time to run.
    for (int i = 0; i < 50 && window != nullptr; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(window.getComponent(), nullptr) << "the window deletes itself once asked to close";
}
