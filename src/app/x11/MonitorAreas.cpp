#include "app/x11/X11Properties.h"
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
    const auto values = x11::longListProperty(display, window, name, XA_CARDINAL, 1024);
    return { values.begin(), values.end() };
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
