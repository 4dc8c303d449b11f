#include <gtest/gtest.h>
#include "app/TaskbarComponent.h"
#include "support/TestSupport.h"
#include "tray/WindowProbe.h"
#include "tray/x11/SessionBus.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using polyglade::test::pumpMessages;

namespace
{
bool trayHostRunning()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const Atom selection = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
    const bool running = XGetSelectionOwner(display, selection) != None;
    XCloseDisplay(display);
    return running;
}

struct Placement
{
    ::Window parent = 0; // 0 while the window is a top-level one
    int width = 0, height = 0;
    bool mapped = false; // shown once the host is (a host without a window manager may not be)
};

Placement placementOf(juce::Component& component)
{
    Placement p;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || component.getPeer() == nullptr)
    {
        if (display != nullptr)
            XCloseDisplay(display);
        return p;
    }
    const auto window = (::Window) (juce::pointer_sized_uint) component.getPeer()->getNativeHandle();
    ::Window root = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, window, &root, &p.parent, &children, &count);
    if (children != nullptr)
        XFree(children);
    if (p.parent == root)
        p.parent = 0;
    XWindowAttributes attributes {};
    if (XGetWindowAttributes(display, window, &attributes))
    {
        p.width = attributes.width, p.height = attributes.height;
        p.mapped = attributes.map_state != IsUnmapped;
    }
    XCloseDisplay(display);
    return p;
}
}

// The icon must land inside an XEmbed tray host with a slot of its own size, not float
// as a window of its own. wmdocker is a tray host that needs no window manager, so it
// can run on the shared test display.
TEST(TrayEmbed, TheIconEmbedsInATrayHost)
{
    if (!polyglade::test::displayAvailable())
        GTEST_SKIP() << "no display";
    ASSERT_FALSE(trayHostRunning()) << "the test display already has a tray";
    polyglade::test::PrivateSessionBus bus; // a bus without a watcher: the XEmbed icon is used

    juce::ChildProcess host;
    ASSERT_TRUE(host.start("wmdocker", 0)) << "wmdocker is missing (tools/packages/tray.list)";
    for (int i = 0; i < 100 && !trayHostRunning(); ++i)
        juce::Thread::sleep(50);
    ASSERT_TRUE(trayHostRunning());

    {
        juce::Component mainWindow;
        TaskbarComponent icon(mainWindow);
        EXPECT_TRUE(icon.isOpaque());
        for (int i = 0; i < 60 && placementOf(icon).parent == 0; ++i)
            pumpMessages(50);
        pumpMessages(200);

        const auto placement = placementOf(icon);
        EXPECT_NE(placement.parent, (::Window) 0) << "embedded: the tray host is its parent";
        EXPECT_GE(placement.width, 16) << "a slot of icon size, not a sliver";
        EXPECT_GE(placement.height, 16);
        EXPECT_TRUE(placement.mapped);
    }
    host.kill();
}

// Without any tray host the icon's window stays unmapped instead of showing as a small
// window of its own; a host that starts later gets the icon, and one that ends takes it
// along rather than leave it on the bare screen.
TEST(TrayEmbed, NoIconWindowShowsWhereNothingEmbedsIt)
{
    if (!polyglade::test::displayAvailable())
        GTEST_SKIP() << "no display";
    ASSERT_FALSE(trayHostRunning()) << "the test display already has a tray";
    polyglade::test::PrivateSessionBus bus;

    juce::Component mainWindow;
    TaskbarComponent icon(mainWindow);
    pumpMessages(1500);
    EXPECT_FALSE(icon.isVisible());
    EXPECT_FALSE(placementOf(icon).mapped) << "no stray icon window";

    juce::ChildProcess host;
    ASSERT_TRUE(host.start("wmdocker", 0));
    for (int i = 0; i < 100 && placementOf(icon).parent == 0; ++i)
        pumpMessages(50);
    pumpMessages(200);
    auto placement = placementOf(icon);
    EXPECT_NE(placement.parent, (::Window) 0) << "a host that starts later embeds the icon";
    EXPECT_TRUE(placement.mapped);

    host.kill();
    for (int i = 0; i < 100 && trayHostRunning(); ++i)
        pumpMessages(50);
    pumpMessages(1500);
    placement = placementOf(icon);
    EXPECT_FALSE(placement.parent == 0 && placement.mapped) << "the host ended: no icon left on the bare screen";
}
