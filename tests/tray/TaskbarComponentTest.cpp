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
    mainWindow.setBounds(600, 300, 500, 400);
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
        polyglade::test::ForeignWindow editor({ 900, 500, 600, 400 });
        pumpMessages(200);
        icon.mouseDown(pressWith(icon, juce::ModifierKeys::rightButtonModifier));
        pumpMessages(200);
        EXPECT_TRUE(mainWindow.isVisible()) << "covered: brought to the front, not hidden";

        // The same window moved clear of it: the press hides.
        editor.moveTo({ 1250, 650 });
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

    const auto stack = polyglade::windowStackFromForeground();
    int foreignAt = -1, ownAt = -1;
    for (size_t i = 0; i < stack.size(); ++i)
    {
        const auto& w = stack[i];
        if (!w.visible)
            continue;
        if (foreignAt < 0 && !w.ownWindow && w.bounds == juce::Rectangle<int>(250, 250, 300, 200))
            foreignAt = (int) i;
        if (ownAt < 0 && w.ownWindow && w.bounds == juce::Rectangle<int>(200, 200, 300, 200))
            ownAt = (int) i;
    }
    ASSERT_GE(foreignAt, 0) << "the other program's window is in the stack, not ours";
    ASSERT_GE(ownAt, 0) << "the main window is in the stack, ours";
    EXPECT_LT(foreignAt, ownAt) << "the newer window lies above";
    EXPECT_TRUE(polyglade::mainWindowCovered(stack));
}
