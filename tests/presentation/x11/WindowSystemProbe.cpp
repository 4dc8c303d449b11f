/*
 * X11 answers for the window-system probe: errors go to a handler that returns 0 and ignores them.
 * The shape check opens its own display connection, reads the window's input-shape rectangles and
 * tests the scaled point against each.
 */
#include "../WindowSystemProbe.h"
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace polyglade::test
{
namespace
{
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}
}

void tolerateWindowSystemErrors()
{
    XSetErrorHandler(ignoreError);
}

std::optional<bool> windowShapeContains(juce::Component& component, juce::Point<int> point)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return std::nullopt;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return std::nullopt;

    std::optional<bool> inside;
    int eventBase = 0, errorBase = 0;
    if (XShapeQueryExtension(display, &eventBase, &errorBase))
    {
        const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
        const auto scaled = (point.toDouble() * peer->getPlatformScaleFactor()).toInt();
        int count = 0, ordering = 0;
        XRectangle* rectangles = XShapeGetRectangles(display, window, ShapeInput, &count, &ordering);
        // Set only once the Shape extension is known, so servers without it give nothing; a window
        // with zero rectangles gives false.
        inside = false;
        for (int i = 0; i < count; ++i)
        {
            const auto& r = rectangles[i];
            if (juce::Rectangle<int>(r.x, r.y, r.width, r.height).contains(scaled))
                inside = true;
        }
        if (rectangles != nullptr)
            XFree(rectangles);
    }
    XCloseDisplay(display);
    return inside;
}
}
