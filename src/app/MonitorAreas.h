#pragma once
#include "presentation/BubbleLayout.h"
#include <juce_graphics/juce_graphics.h>
#include <vector>

namespace polyglade
{
// The main monitor's whole area and its work area (the whole area less the taskbar or
// panels), in the coordinates JUCE places windows in.
struct MonitorAreas
{
    juce::Rectangle<int> work;
    juce::Rectangle<int> whole;
};

// Windows: JUCE's main display (the system's work area). X11: JUCE gives no work area
// there, so it is the window manager's _NET_WORKAREA for the current desktop, cut to
// the main monitor; without one, the whole area.
MonitorAreas mainMonitorAreas();

// Every monitor with its work area, for placing windows beside the pointer. Windows: JUCE's
// displays. X11: each monitor cut to the window manager's _NET_WORKAREA for the current
// desktop (where that leaves nothing of a monitor, the whole monitor); without one, whole.
std::vector<MonitorArea> desktopMonitorAreas();
}
