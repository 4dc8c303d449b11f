/*
 * Takes each monitor's work area (without taskbars) and whole area from JUCE's display list.
 */
#include "app/MonitorAreas.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace polyglade
{
MonitorAreas mainMonitorAreas()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // With no primary display both areas are empty, which placeTrayArrow takes as nothing to
    // place.
    if (display == nullptr)
        return {};
    return { display->userArea, display->totalArea };
}

std::vector<MonitorArea> desktopMonitorAreas()
{
    std::vector<MonitorArea> monitors;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        monitors.push_back({ display.totalArea, display.userArea });
    return monitors;
}
}
