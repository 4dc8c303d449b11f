/*
 * Places and flashes the arrow that points at the notification area. arrowPlacement finds the
 * taskbar edge by comparing the main monitor's work area with its whole area. turnedArrowPicture
 * turns or mirrors the arrow to suit that edge. TrayArrow keeps a hidden splash window with that
 * picture ready, rebuilding it only when the edge changes and just moving it when the work area
 * resized. flashTrayArrow places it first, then shows and hides it while running the message loop.
 */
#include "app/TrayArrow.h"
#include "app/MonitorAreas.h"
#include <cstring>

namespace polyglade
{
// Checks run in order and later ones overwrite earlier ones; a left or right taskbar returns at
// once. Example: work 0,0 1920 x 1040 in a whole 1920 x 1080 gives x 1730 and y 1040 minus the
// picture height, unturned. Side edges use the turned picture, which is ph wide and pw tall, hence
// the swapped sizes.
ArrowPlacement arrowPlacement(juce::Rectangle<int> work, juce::Rectangle<int> whole, int pw, int ph)
{
    ArrowPlacement p;
    // Horizontal positions count from the monitor's own left edge: the main monitor
    // need not start at x = 0 (it always does on Windows, not on X11).
    if (work.getBottom() < whole.getBottom())
    {
        p.x = work.getX() + work.getWidth() - 190;
        p.y = work.getBottom() - ph;
    }
    if (work.getY() > whole.getY())
    {
        p.x = work.getX() + work.getWidth() - 190;
        p.y = work.getY();
        p.turn = 180;
    }
    if (work.getX() > whole.getX())
    {
        p.x = work.getX();
        p.y = work.getBottom() - pw;
        p.turn = -90;
        return p;
    }
    if (work.getWidth() < whole.getWidth())
    {
        p.x = work.getX() + work.getWidth() - ph;
        p.y = work.getBottom() - pw;
        p.turn = 90;
        return p;
    }
    return p;
}

juce::Image turnedArrowPicture(const juce::Image& arrow, int turn)
{
    if (!arrow.isValid() || (turn != 180 && turn != 90 && turn != -90))
        return arrow;

    // Converting to ARGB gives source and result the same pixel layout, so one copy of pixelStride
    // bytes moves a whole pixel.
    const auto source = arrow.convertedToFormat(juce::Image::ARGB);
    const int pw = source.getWidth(), ph = source.getHeight();
    const bool quarter = turn != 180;
    // A quarter turn swaps width and height; the new image starts cleared.
    juce::Image turned(juce::Image::ARGB, quarter ? ph : pw, quarter ? pw : ph, true);

    const juce::Image::BitmapData from(source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to(turned, juce::Image::BitmapData::writeOnly);
    // Pixels are copied as stored, so turning changes no colour.
    for (int r = 0; r < ph; ++r)
        for (int c = 0; c < pw; ++c)
        {
            // Example, a 4 x 2 picture turned 90: pixel (3, 1) goes to (1, 3) of the 2 x 4 result.
            int tc = c, tr = ph - 1 - r; // 180
            if (turn == 90)
                tc = r, tr = c;
            else if (turn == -90)
                tc = ph - 1 - r, tr = c;
            std::memcpy(to.getPixelPointer(tc, tr), from.getPixelPointer(c, r), (size_t) from.pixelStride);
        }
    return turned;
}
}

TrayArrow::TrayArrow()
{
    polyglade::loadResource(arrowPicture, 116, "PNG");
    placeTrayArrow();
}

// The window is asked to close before the picture it was shown with is freed.
TrayArrow::~TrayArrow()
{
    if (auto* window = arrowWindow.getComponent())
        window->requestClose();
    arrowPicture.free();
    turnedPicture = {};
}

void TrayArrow::placeTrayArrow()
{
    const auto& arrow = arrowPicture.image;
    if (!arrow.isValid())
        return;

    const auto areas = polyglade::mainMonitorAreas();
    if (areas.whole.isEmpty())
        return;

    const auto placement = polyglade::arrowPlacement(areas.work, areas.whole, arrow.getWidth(), arrow.getHeight());
    auto* window = arrowWindow.getComponent();

    // lastPlacement starts with turn -1, which arrowPlacement never returns, so the first call
    // always builds a window.
    if (window != nullptr && placement.turn == lastPlacement.turn)
    {
        // Same edge: the prepared window stays, moved when the work area changed size.
        if (placement != lastPlacement)
        {
            window->setTopLeftPosition(placement.x, placement.y);
            lastPlacement = placement;
        }
        return;
    }
    lastPlacement = placement;

    if (placement.turn != 0)
        turnedPicture = polyglade::turnedArrowPicture(arrow, placement.turn);
    const auto& picture = placement.turn != 0 ? turnedPicture : arrow;

    // The message loop runs up to 100 ms after the close request, so the old window can be handled
    // before the new one is made.
    if (window != nullptr)
    {
        window->requestClose();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    }

    window = new CSplashScreen();
    arrowWindow = window;
    window->setPosition(placement.x, placement.y);
    // Kept hidden: only flashTrayArrow makes it visible.
    window->setStartVisible(false);
    window->showPicture("ArrowInfoDesktop", picture, {});
}

void TrayArrow::flashTrayArrow()
{
    // The flag turns away a flash started from the message loop that runs inside this one.
    if (flashing)
        return;
    flashing = true;

    placeTrayArrow();

    // The window is fetched again after the loop because it may have been deleted while messages
    // ran.
    auto showAndDraw = [this](bool visible)
    {
        if (auto* window = arrowWindow.getComponent())
            window->setVisible(visible);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
        if (auto* window = arrowWindow.getComponent())
        {
            window->repaint();
            if (auto* peer = window->getPeer())
                peer->performAnyPendingRepaintsNow();
        }
    };

    showAndDraw(true);
    // Blocks the message thread; nothing is painted or handled during these 600 ms.
    juce::Thread::sleep(600);
    showAndDraw(false);

    if (auto* window = arrowWindow.getComponent())
        window->setVisible(false);
    flashing = false;
}
