/*
 * Sets a desktop window's visible and clickable area to the union of the given rectangles, scaled
 * to physical pixels.
 */
#include "presentation/WindowShape.h"
#include <windows.h>

namespace polyglade
{
void applyWindowShape(juce::Component& component, const juce::RectangleList<int>& shape)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return;

    const auto scale = peer->getPlatformScaleFactor();
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (const auto& r : shape)
    {
        // Rounds outward, so a fractional scale never cuts off an edge pixel.
        const auto s = (r.toDouble() * scale).getSmallestIntegerContainer();
        HRGN piece = CreateRectRgn(s.getX(), s.getY(), s.getRight(), s.getBottom());
        // CombineRgn copies the piece, so it is deleted at once.
        CombineRgn(region, region, piece, RGN_OR);
        DeleteObject(piece);
    }
    // The window owns the region from here on.
    SetWindowRgn((HWND) peer->getNativeHandle(), region, TRUE);
}
}
