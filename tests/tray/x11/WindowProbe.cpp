#include "tray/WindowProbe.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace polyglade::test
{
namespace
{
::Window nativeWindow(juce::Component& component)
{
    // JUCE leaves requests in its connection's buffer until its event loop next talks
    // to the server; a round trip (the pointer query) sends them before we look.
    juce::ignoreUnused(juce::Desktop::getMousePosition());
    auto* peer = component.getPeer();
    return peer != nullptr ? (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

// JUCE ignores X errors in a standalone program (a window asked about just as it goes,
// an atom a bare X server lacks) but leaves Xlib's default handler, which ends the
// process, in place for anything else, such as a test binary. Tests run as the program.
int ignoreXError(Display*, XErrorEvent*) { return 0; }
const auto previousHandler = XSetErrorHandler(ignoreXError);

// JUCE names a window's states only with atoms the server already knows, which on a
// desktop the window manager has made. A bare test server has none: make them, so the
// windows carry the hints they carry on a desktop. The connection stays open for the
// life of the process: when the last client of a bare server goes, the server resets,
// which forgets the atoms and refuses clients (a tray host the test starts) meanwhile.
// Closed only as the process ends; held where the leak checker sees it held.
struct AtomKeeper
{
    AtomKeeper() : display(XOpenDisplay(nullptr))
    {
        if (display == nullptr)
            return;
        for (const char* name : { "_NET_WM_STATE", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
                                  "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL" })
            XInternAtom(display, name, False);
        XSync(display, False);
    }
    ~AtomKeeper()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    Display* const display;
};
const AtomKeeper atomKeeper;

struct Connection
{
    Connection() : display(XOpenDisplay(nullptr)) {}
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    Display* display;
};
}

juce::RectangleList<int> windowShape(juce::Component& component)
{
    juce::RectangleList<int> shape;
    Connection c;
    const auto window = nativeWindow(component);
    if (c.display == nullptr || window == 0)
        return shape;

    // An unshaped window reports its own rectangle.
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(c.display, window, ShapeBounding, &count, &ordering);
    for (int i = 0; i < count; ++i)
        shape.add(juce::Rectangle<int>(rects[i].x, rects[i].y, rects[i].width, rects[i].height));
    if (rects != nullptr)
        XFree(rects);
    return shape;
}

bool windowIsAlwaysOnTop(juce::Component& component)
{
    Connection c;
    const auto window = nativeWindow(component);
    if (c.display == nullptr || window == 0)
        return false;

    const Atom state = XInternAtom(c.display, "_NET_WM_STATE", False);
    const Atom above = XInternAtom(c.display, "_NET_WM_STATE_ABOVE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(c.display, window, state, 0, 64, False, XA_ATOM, &type, &format, &count, &remaining, &data) == Success
        && data != nullptr)
    {
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            found = found || atoms[i] == above;
        XFree(data);
    }
    return found;
}

bool windowIsShown(juce::Component& component)
{
    Connection c;
    const auto window = nativeWindow(component);
    if (c.display == nullptr || window == 0)
        return false;
    XWindowAttributes attributes {};
    return XGetWindowAttributes(c.display, window, &attributes) && attributes.map_state == IsViewable;
}

struct ForeignWindow::Native
{
    Connection connection;
    ::Window window = 0;
};

ForeignWindow::ForeignWindow(juce::Rectangle<int> bounds) : native(std::make_unique<Native>())
{
    auto* display = native->connection.display;
    if (display == nullptr)
        return;
    native->window = XCreateSimpleWindow(display, DefaultRootWindow(display), bounds.getX(), bounds.getY(),
                                         (unsigned) bounds.getWidth(), (unsigned) bounds.getHeight(), 0, 0, 0xffffff);
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True; // placed exactly where asked, with or without a window manager
    XChangeWindowAttributes(display, native->window, CWOverrideRedirect, &attributes);
    XMapRaised(display, native->window);
    XSync(display, False);
}

ForeignWindow::~ForeignWindow()
{
    if (native->connection.display != nullptr && native->window != 0)
    {
        XDestroyWindow(native->connection.display, native->window);
        XSync(native->connection.display, False);
    }
}

void ForeignWindow::moveTo(juce::Point<int> topLeft)
{
    if (native->connection.display != nullptr && native->window != 0)
    {
        XMoveWindow(native->connection.display, native->window, topLeft.x, topLeft.y);
        XSync(native->connection.display, False);
    }
}
}
