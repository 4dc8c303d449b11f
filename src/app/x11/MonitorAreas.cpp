#include "app/x11/X11Properties.h"
#include "app/MonitorAreas.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>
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

// The window manager's _NET_WORKAREA for the current desktop, in physical pixels; nothing
// without a window manager that sets it.
std::optional<juce::Rectangle<double>> windowManagerWorkArea()
{
    Display* x = XOpenDisplay(nullptr);
    if (x == nullptr)
        return std::nullopt;

    const ::Window root = DefaultRootWindow(x);
    const auto workAreas = cardinals(x, root, "_NET_WORKAREA");
    const auto current = cardinals(x, root, "_NET_CURRENT_DESKTOP");
    XCloseDisplay(x);

    size_t desktop = current.empty() ? 0 : (size_t) std::max(0L, current.front());
    if ((desktop + 1) * 4 > workAreas.size())
        desktop = 0;
    if (workAreas.size() < 4)
        return std::nullopt;
    return juce::Rectangle<double>((double) workAreas[desktop * 4], (double) workAreas[desktop * 4 + 1],
                                   (double) workAreas[desktop * 4 + 2], (double) workAreas[desktop * 4 + 3]);
}

// The part of a monitor the work area leaves; the whole monitor when it leaves nothing.
juce::Rectangle<int> workPartOf(const juce::Displays::Display& display, const juce::Rectangle<double>& physical)
{
    // The property is in physical pixels; JUCE places windows in logical ones.
    const auto scale = display.scale > 0 ? display.scale : 1.0;
    const auto work = (physical / scale).getSmallestIntegerContainer().getIntersection(display.totalArea);
    return work.isEmpty() ? display.totalArea : work;
}
}

MonitorAreas mainMonitorAreas()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr)
        return {};

    MonitorAreas areas { display->totalArea, display->totalArea };
    if (const auto physical = windowManagerWorkArea())
        areas.work = workPartOf(*display, *physical);
    return areas;
}

std::vector<MonitorArea> desktopMonitorAreas()
{
    const auto physical = windowManagerWorkArea();
    std::vector<MonitorArea> monitors;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        monitors.push_back({ display.totalArea, physical ? workPartOf(display, *physical) : display.totalArea });
    return monitors;
}
}
