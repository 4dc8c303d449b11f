#include "app/WindowStack.h"
#include "app/x11/X11Properties.h"
#include <juce_events/juce_events.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <unistd.h>

namespace polyglade
{
namespace
{
// Windows can vanish between listing and asking about them; Xlib's default handler
// would end the program over the BadWindow that follows.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

std::vector<Window> windowListProperty(Display* display, Window root, const char* name)
{
    const auto ids = x11::longListProperty(display, root, name, XA_WINDOW);
    return { ids.begin(), ids.end() };
}

long cardinalProperty(Display* display, Window window, const char* name)
{
    const auto values = x11::longListProperty(display, window, name, XA_CARDINAL, 1);
    return values.size() == 1 ? (long) values[0] : -1;
}

// The program's windows carry its name as WM_CLASS when an application object made them;
// every window JUCE makes carries the process id.
bool isOwnWindow(Display* display, Window window)
{
    if (cardinalProperty(display, window, "_NET_WM_PID") == (long) getpid())
        return true;

    bool own = false;
    if (auto* app = juce::JUCEApplicationBase::getInstance())
    {
        XClassHint hint {};
        if (XGetClassHint(display, window, &hint))
        {
            own = hint.res_class != nullptr && app->getApplicationName() == juce::String::fromUTF8(hint.res_class);
            if (hint.res_name != nullptr)
                XFree(hint.res_name);
            if (hint.res_class != nullptr)
                XFree(hint.res_class);
        }
    }
    return own;
}

// Without a window manager's list the root's children are the top-level windows; a
// window manager without that list puts clients into frames, one level down.
bool isOwnTopLevel(Display* display, Window window)
{
    if (isOwnWindow(display, window))
        return true;

    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    bool own = false;
    if (XQueryTree(display, window, &rootReturn, &parent, &children, &count))
    {
        for (unsigned int i = 0; i < count && !own; ++i)
            own = isOwnWindow(display, children[i]);
        if (children != nullptr)
            XFree(children);
    }
    return own;
}

std::vector<Window> rootChildrenBottomUp(Display* display, Window root)
{
    std::vector<Window> windows;
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count))
    {
        windows.assign(children, children + count);
        if (children != nullptr)
            XFree(children);
    }
    return windows;
}
}

std::vector<StackedWindow> windowStackFromForeground()
{
    std::vector<StackedWindow> stack;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return stack;

    XSync(display, False);
    const auto previousHandler = XSetErrorHandler(ignoreXError);
    const Window root = DefaultRootWindow(display);

    // Both lists run from the bottom of the stacking order to the top.
    auto windows = windowListProperty(display, root, "_NET_CLIENT_LIST_STACKING");
    const bool managed = !windows.empty();
    if (!managed)
        windows = rootChildrenBottomUp(display, root);
    std::reverse(windows.begin(), windows.end());

    // The active window plays the foreground window's part; windows stacked above it
    // (panels, docks) are not part of the walk, as the taskbar is not on Windows.
    if (managed)
    {
        const auto active = windowListProperty(display, root, "_NET_ACTIVE_WINDOW");
        if (!active.empty())
        {
            const auto at = std::find(windows.begin(), windows.end(), active.front());
            if (at != windows.end())
                windows.erase(windows.begin(), at);
        }
    }

    for (const Window window : windows)
    {
        StackedWindow entry;
        XWindowAttributes attributes {};
        if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
        {
            entry.visible = true;
            entry.ownWindow = managed ? isOwnWindow(display, window) : isOwnTopLevel(display, window);
            int x = 0, y = 0;
            Window child = 0;
            XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
            entry.bounds = { x, y, attributes.width, attributes.height };
        }
        stack.push_back(entry);
    }

    XSync(display, False);
    XSetErrorHandler(previousHandler);
    XCloseDisplay(display);
    return stack;
}
}
