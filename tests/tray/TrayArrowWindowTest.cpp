/*
 * Tests that a new TrayArrow holds a hidden, always-on-top arrow window at the spot arrowPlacement
 * gives for the main monitor's areas. It also tests that flashTrayArrow blocks while it shows that
 * window and hides it again afterwards. FlashWatcher's timer fires inside the message loop that
 * keeps running during the flash, so it can see the window shown and the flashing flag set. On its
 * first flashing tick it presses a second time and times how long that press takes. After the
 * flash the same window serves again, and destroying the TrayArrow takes the window with it.
 */
#include <gtest/gtest.h>
#include "app/TrayArrow.h"
#include "app/MonitorAreas.h"
#include "support/TestSupport.h"
#include "tray/WindowProbe.h"

using polyglade::test::pumpMessages;

namespace
{
// Looks at the arrow from inside the message loop while a flash runs.
struct FlashWatcher : juce::Timer
{
    explicit FlashWatcher(TrayArrow& a) : arrow(a) {}

    // Fires every 40 ms while flashTrayArrow runs. It counts the ticks on which the native window
    // is shown and the ticks on which the flashing flag is set.
    void timerCallback() override
    {
        auto* window = arrow.getArrowWindow();
        if (window != nullptr && polyglade::test::windowIsShown(*window))
            ++ticksShown;
        if (arrow.flashing)
        {
            ++ticksFlashing;
            // Only the first flashing tick presses again. The time that press takes is kept so the
            // test can tell an ignored press from one that ran a whole flash.
            if (!triedAgain)
            {
                // A second press while the first flash runs returns at once.
                triedAgain = true;
                const auto start = juce::Time::getMillisecondCounter();
                arrow.flashTrayArrow();
                secondPressMilliseconds = (int) (juce::Time::getMillisecondCounter() - start);
            }
        }
    }

    TrayArrow& arrow;
    int ticksShown = 0;
    int ticksFlashing = 0;
    bool triedAgain = false;
    // Stays -1 until the second press happens, so the test's check for a value of at least 0 also
    // proves the press ran.
    int secondPressMilliseconds = -1;
};
}

TEST(TrayArrow, PreparesAHiddenArrowAtTheTaskbarAndFlashesIt)
{
    if (!polyglade::test::displayAvailable())
        GTEST_SKIP() << "no display";

    ResourceImage picture(true, false, false);
    ASSERT_TRUE(polyglade::loadResource(picture, 116, "PNG"));
    const auto areas = polyglade::mainMonitorAreas();
    // The expected spot and turn come from the same monitor areas and picture size the arrow uses,
    // so the test holds on any screen layout.
    const auto expected = polyglade::arrowPlacement(areas.work, areas.whole,
                                                    picture.image.getWidth(), picture.image.getHeight());

    auto arrow = std::make_unique<TrayArrow>();
    EXPECT_FALSE(arrow->flashing);
    // SafePointer becomes null once the window is deleted, and the last check relies on that.
    juce::Component::SafePointer<CSplashScreen> window(arrow->getArrowWindow());
    ASSERT_NE(window.getComponent(), nullptr);
    EXPECT_EQ(window->getName(), "ArrowInfoDesktop");
    EXPECT_EQ(arrow->getLastTurn(), expected.turn);
    EXPECT_EQ(window->getScreenPosition(), juce::Point<int>(expected.x, expected.y));
    // A quarter turn swaps the picture's sides: a 60 x 90 picture turned 90 gives a window 90
    // wide.
    const bool quarter = expected.turn == 90 || expected.turn == -90;
    EXPECT_EQ(window->getWidth(), quarter ? picture.image.getHeight() : picture.image.getWidth());
    EXPECT_TRUE(window->isOnDesktop());
    EXPECT_FALSE(polyglade::test::windowIsShown(*window)) << "prepared hidden";
    EXPECT_TRUE(polyglade::test::windowIsAlwaysOnTop(*window));

    // The taskbar has not moved: the prepared window stays.
    arrow->placeTrayArrow();
    // The same pointer shows that placeTrayArrow kept the prepared window rather than building a
    // new one.
    EXPECT_EQ(arrow->getArrowWindow(), window.getComponent());

    FlashWatcher watcher(*arrow);
    watcher.startTimer(40);
    const auto start = juce::Time::getMillisecondCounter();
    arrow->flashTrayArrow();
    const auto took = juce::Time::getMillisecondCounter() - start;
    watcher.stopTimer();

    EXPECT_GT(watcher.ticksShown, 0) << "shown during the flash";
    EXPECT_GT(watcher.ticksFlashing, 0);
    EXPECT_TRUE(watcher.triedAgain);
    EXPECT_GE(watcher.secondPressMilliseconds, 0);
    EXPECT_LT(watcher.secondPressMilliseconds, 100) << "the second press is ignored, not queued";
    EXPECT_GE(took, 1100u) << "two 300 ms stretches and the 600 ms pause";
    EXPECT_FALSE(arrow->flashing);
    EXPECT_EQ(arrow->getArrowWindow(), window.getComponent()) << "the same window serves the next flash";
    EXPECT_FALSE(polyglade::test::windowIsShown(*window)) << "hidden again";

    // Pumping messages after the reset lets any deletion left to the message loop happen before
    // the SafePointer is checked.
    arrow.reset();
    pumpMessages(150);
    EXPECT_EQ(window.getComponent(), nullptr) << "the arrow window goes with the arrow";
}
