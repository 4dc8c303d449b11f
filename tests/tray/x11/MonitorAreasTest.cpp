#include <gtest/gtest.h>
#include "app/MonitorAreas.h"
#include "support/TestSupport.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
// Sets the root window's desktop properties as a window manager would, and removes them
// again: the test display has no window manager.
class WindowManagerProperties
{
public:
    WindowManagerProperties() : display(XOpenDisplay(nullptr)) {}
    ~WindowManagerProperties()
    {
        if (display == nullptr)
            return;
        for (const char* name : { "_NET_WORKAREA", "_NET_CURRENT_DESKTOP" })
            XDeleteProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False));
        XSync(display, False);
        XCloseDisplay(display);
    }

    void set(const char* name, std::vector<long> values)
    {
        XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(values.data()), (int) values.size());
        XSync(display, False);
    }

    Display* display;
};
}

TEST(MainMonitorAreas, WorkAreaComesFromTheWindowManagerForTheCurrentDesktop)
{
    if (!polyglade::test::displayAvailable())
        GTEST_SKIP() << "no display";

    const auto whole = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    ASSERT_EQ(whole, juce::Rectangle<int>(0, 0, 1920, 1080)) << "the test display's size";

    WindowManagerProperties wm;
    ASSERT_NE(wm.display, nullptr);

    // Without a window manager: no taskbar.
    auto areas = polyglade::mainMonitorAreas();
    EXPECT_EQ(areas.whole, whole);
    EXPECT_EQ(areas.work, whole);

    // Two desktops: a panel at the bottom on the first, at the left on the second.
    wm.set("_NET_WORKAREA", { 0, 0, 1920, 1040, 48, 0, 1872, 1080 });
    areas = polyglade::mainMonitorAreas();
    EXPECT_EQ(areas.work, juce::Rectangle<int>(0, 0, 1920, 1040)) << "desktop 0 when none is named";

    wm.set("_NET_CURRENT_DESKTOP", { 1 });
    EXPECT_EQ(polyglade::mainMonitorAreas().work, juce::Rectangle<int>(48, 0, 1872, 1080));

    // A desktop number the list does not cover falls back to the first.
    wm.set("_NET_CURRENT_DESKTOP", { 5 });
    EXPECT_EQ(polyglade::mainMonitorAreas().work, juce::Rectangle<int>(0, 0, 1920, 1040));

    // A work area spanning a second monitor is cut to the main one.
    wm.set("_NET_WORKAREA", { 0, 0, 3200, 1050 });
    EXPECT_EQ(polyglade::mainMonitorAreas().work, juce::Rectangle<int>(0, 0, 1920, 1050));
}
