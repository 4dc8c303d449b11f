/*
 * Windows answers for the window-system probe: the point, scaled to physical pixels, is tested
 * against the window's region.
 */
#include "../WindowSystemProbe.h"
#include <windows.h>

namespace polyglade::test
{
void tolerateWindowSystemErrors()
{
}

std::optional<bool> windowShapeContains(juce::Component& component, juce::Point<int> point)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return std::nullopt;

    const auto scaled = (point.toDouble() * peer->getPlatformScaleFactor()).toInt();
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    // Stays empty if GetWindowRgn fails, such as for a window without a region.
    std::optional<bool> inside;
    // Region coordinates are relative to the window's top-left corner.
    if (GetWindowRgn((HWND) peer->getNativeHandle(), region) != ERROR)
        inside = PtInRegion(region, scaled.x, scaled.y) != FALSE;
    DeleteObject(region);
    return inside;
}
}
