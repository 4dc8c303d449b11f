#include <gtest/gtest.h>
#include "app/TaskbarComponent.h"
#include "app/WindowStack.h"
#include "support/TestSupport.h"
#include "tray/WindowProbe.h"

using polyglade::test::pumpMessages;

namespace
{
juce::MouseEvent pressWith(juce::Component& target, juce::ModifierKeys::Flags button)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys(button),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &target, &target, now, {}, now, 1, false);
}
}

// The whole path with real windows: the icon, a main window of this program and a
// window of "another program" made outside JUCE.
TEST(TaskbarComponent, PressShowsHidesOrBringsForwardByWhatCoversTheMainWindow)
{
    if (!polyglade::test::displayAvailable())
        GTEST_SKIP() << "no display";

    // In the program's order: the icon first, then the main window on the desktop.
    juce::Component mainWindow;
    TaskbarComponent icon(mainWindow);
    // Away from the middle of the screen, where windows of tests running beside this one
    // (on the same display) appear.
    mainWindow.setBounds(60, 650, 400, 250);
    mainWindow.setOpaque(true);
    mainWindow.addToDesktop(0);
    EXPECT_EQ(icon.getTooltip(), "Polyglade!");
    pumpMessages(100);

    // Hidden: a left press shows it.
    icon.mouseDown(pressWith(icon, juce::ModifierKeys::leftButtonModifier));
    pumpMessages(200);
    EXPECT_TRUE(mainWindow.isVisible());
    EXPECT_TRUE(polyglade::test::windowIsShown(mainWindow));

    // Visible and on top: a press hides it.
    icon.mouseDown(pressWith(icon, juce::ModifierKeys::leftButtonModifier));
    pumpMessages(200);
    EXPECT_FALSE(mainWindow.isVisible());
    EXPECT_FALSE(polyglade::test::windowIsShown(mainWindow));

    // The right button does the same; the middle one nothing.
    icon.mouseDown(pressWith(icon, juce::ModifierKeys::rightButtonModifier));
    pumpMessages(200);
    EXPECT_TRUE(mainWindow.isVisible());
    icon.mouseDown(pressWith(icon, juce::ModifierKeys::middleButtonModifier));
    pumpMessages(100);
    EXPECT_TRUE(mainWindow.isVisible());

    {
        // Another program's window over part of it: a press brings it forward.
        polyglade::test::ForeignWindow editor({ 300, 750, 600, 400 });
        pumpMessages(200);
        icon.mouseDown(pressWith(icon, juce::ModifierKeys::rightButtonModifier));
        pumpMessages(200);
        EXPECT_TRUE(mainWindow.isVisible()) << "covered: brought to the front, not hidden";

        // The same window moved clear of it: the press hides.
        editor.moveTo({ 1250, 100 });
        pumpMessages(200);
        icon.mouseDown(pressWith(icon, juce::ModifierKeys::leftButtonModifier));
        pumpMessages(200);
        EXPECT_FALSE(mainWindow.isVisible()) << "a foreign window elsewhere does not count";
    }
}

TEST(TaskbarComponent, TheRealStackSeesOwnAndForeignWindows)
{
    if (!polyglade::test::displayAvailable())
        GTEST_SKIP() << "no display";

    juce::Component mainWindow;
    mainWindow.setBounds(200, 200, 300, 200);
    mainWindow.setOpaque(true);
    mainWindow.addToDesktop(0);
    mainWindow.setVisible(true);
    mainWindow.toFront(true);
    pumpMessages(200);

    polyglade::test::ForeignWindow editor({ 250, 250, 300, 200 });
    pumpMessages(200);

    // Windows of tests running beside this one may lie anywhere in the stack: look at
    // the two made here, in the order the stack has them.
    const auto stack = polyglade::windowStackFromForeground();
    const juce::Rectangle<int> foreignBounds(250, 250, 300, 200), ownBounds(200, 200, 300, 200);
    std::vector<polyglade::StackedWindow> ours;
    for (const auto& w : stack)
        if (w.visible && ((!w.ownWindow && w.bounds == foreignBounds) || (w.ownWindow && w.bounds == ownBounds)))
            ours.push_back(w);

    ASSERT_EQ(ours.size(), 2u) << "both windows are in the stack, each told rightly as ours or not";
    EXPECT_FALSE(ours[0].ownWindow) << "the newer, foreign window lies above";
    EXPECT_TRUE(ours[1].ownWindow);
    EXPECT_TRUE(polyglade::mainWindowCovered(ours));
}
