/*
 * Shapes a desktop window through the X Shape extension, using a separate display connection that
 * is opened and closed on each call.
 */
#include "presentation/WindowShape.h"
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <vector>

namespace polyglade
{
void applyWindowShape(juce::Component& component, const juce::RectangleList<int>& shape)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return;

    // A connection of our own: JUCE keeps its display private. Shape requests name the
    // window by id, so any connection may make them.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;

    int eventBase = 0, errorBase = 0;
    // Without the extension, the window keeps its full rectangle.
    if (XShapeQueryExtension(display, &eventBase, &errorBase))
    {
        const auto scale = peer->getPlatformScaleFactor();
        std::vector<XRectangle> rects;
        rects.reserve((size_t) shape.getNumRectangles());
        for (const auto& r : shape)
        {
            // Scales to physical pixels and rounds outward, so no edge pixel is lost.
            const auto s = (r.toDouble() * scale).getSmallestIntegerContainer();
            rects.push_back({ (short) s.getX(), (short) s.getY(), (unsigned short) s.getWidth(), (unsigned short) s.getHeight() });
        }
        const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
        // The bounding shape sets what is drawn; the input shape sets what takes the pointer.
        XShapeCombineRectangles(display, window, ShapeBounding, 0, 0, rects.data(), (int) rects.size(), ShapeSet, Unsorted);
        XShapeCombineRectangles(display, window, ShapeInput, 0, 0, rects.data(), (int) rects.size(), ShapeSet, Unsorted);
        // Flushes the requests to the server before the connection closes.
        XSync(display, False);
    }
    XCloseDisplay(display);
}
}
