#include "app/MonitorAreas.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace polyglade
{
namespace
{
std::vector<long> cardinals(Display* display, ::Window window, const char* name)
{
    std::vector<long> values;
    const Atom property = XInternAtom(display, name, True);
    if (property == None)
        return values;

    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, XA_CARDINAL, &type, &format, &count,
                           &remaining, &data) == Success && data != nullptr)
    {
        if (type == XA_CARDINAL && format == 32)
        {
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < count; ++i)
                values.push_back((long) items[i]);
        }
        XFree(data);
    }
    return values;
}
}

MonitorAreas mainMonitorAreas()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr)
        return {};

    MonitorAreas areas { display->totalArea, display->totalArea };
    Display* x = XOpenDisplay(nullptr);
    if (x == nullptr)
        return areas;

    const ::Window root = DefaultRootWindow(x);
    const auto workAreas = cardinals(x, root, "_NET_WORKAREA");
    const auto current = cardinals(x, root, "_NET_CURRENT_DESKTOP");
    size_t desktop = current.empty() ? 0 : (size_t) std::max(0L, current.front());
    if ((desktop + 1) * 4 > workAreas.size())
        desktop = 0;

    if (workAreas.size() >= 4)
    {
        // The property is in physical pixels; JUCE places windows in logical ones.
        const auto scale = display->scale > 0 ? display->scale : 1.0;
        const juce::Rectangle<double> physical((double) workAreas[desktop * 4], (double) workAreas[desktop * 4 + 1],
                                               (double) workAreas[desktop * 4 + 2], (double) workAreas[desktop * 4 + 3]);
        const auto work = (physical / scale).getSmallestIntegerContainer().getIntersection(display->totalArea);
        if (!work.isEmpty())
            areas.work = work;
    }
    XCloseDisplay(x);
    return areas;
}
}
