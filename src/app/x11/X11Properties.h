#pragma once
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <vector>

namespace polyglade::x11
{
// The 32-bit items of a window property of the given type (XA_CARDINAL, XA_WINDOW, ...);
// empty when the property is missing or of another type or format.
inline std::vector<unsigned long> longListProperty(Display* display, ::Window window, const char* name, Atom type,
                                                   long maximumItems = 65536)
{
    std::vector<unsigned long> values;
    const Atom property = XInternAtom(display, name, True);
    if (property == None)
        return values;

    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, maximumItems, False, type, &actualType, &format, &count,
                           &remaining, &data) == Success && data != nullptr)
    {
        if (actualType == type && format == 32)
        {
            // Xlib hands 32-bit items over as longs.
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            values.assign(items, items + count);
        }
        XFree(data);
    }
    return values;
}
}
