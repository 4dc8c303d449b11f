/*
 * Prepares a small opaque tray icon window, finds the colour of the screen just beside it once a
 * host holds it, and finds the window that owns the screen's system tray selection. Both X11
 * functions open their own display connection and close it before they return. Neither keeps any
 * state between calls.
 */
#include "app/TrayIconWindow.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <string>

namespace polyglade
{
void prepareTrayIconWindow(juce::Component& icon)
{
    icon.setOpaque(true);
    icon.setSize(22, 22);
    icon.addToDesktop(juce::ComponentPeer::windowIsTemporary);
}

// Returns `fallback` if the icon has no peer, no display opens, the icon's parent is still the
// root window, the window queries fail or the pixel's colour masks are zero.
juce::Colour trayIconBackground(juce::Component& icon, juce::Colour fallback)
{
    auto* peer = icon.getPeer();
    if (peer == nullptr)
        return fallback;

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return fallback;

    juce::Colour colour = fallback;
    const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    const ::Window root = DefaultRootWindow(display);
    ::Window rootReturn = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    XWindowAttributes attributes {};
    if (XQueryTree(display, window, &rootReturn, &parent, &children, &count) && parent != root
        && XGetWindowAttributes(display, window, &attributes))
    {
        // The host's own pixel just above the icon (below it at the top of the screen).
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(display, window, root, attributes.width / 2, 0, &x, &y, &child);
        // The row just above the icon is used, or the row just below when the icon sits at the
        // top. For example, y = 100 becomes 99, and y = 0 becomes 22 for a 22-pixel-high icon.
        y = y > 0 ? y - 1 : y + attributes.height;
        if (XImage* pixel = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap))
        {
            const auto value = XGetPixel(pixel, 0, 0);
            // Shifts the mask down to its lowest set bit and scales the channel to 0–255. For mask
            // 0xF800, the shift is 11 and max is 31, so a channel value of 31 gives 255.
            auto channel = [value](unsigned long mask)
            {
                if (mask == 0)
                    return (juce::uint8) 0;
                int shift = 0;
                while (((mask >> shift) & 1) == 0)
                    ++shift;
                const auto max = mask >> shift;
                return (juce::uint8) (((value & mask) >> shift) * 255 / max);
            };
            if (pixel->red_mask != 0 && pixel->green_mask != 0 && pixel->blue_mask != 0)
                colour = juce::Colour(channel(pixel->red_mask), channel(pixel->green_mask), channel(pixel->blue_mask));
            XDestroyImage(pixel);
        }
    }
    if (children != nullptr)
        XFree(children);
    XCloseDisplay(display);
    return colour;
}

unsigned long xembedTrayHost()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 0;
    // For screen 0 the selection is named "_NET_SYSTEM_TRAY_S0".
    const auto selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    const ::Window host = XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False));
    XCloseDisplay(display);
    // The result is 0 when no program owns the selection.
    return (unsigned long) host;
}
}
