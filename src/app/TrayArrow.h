#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include "app/CSplashScreen.h"
#include "presentation/ResourceImage.h"

namespace polyglade
{
// Where the arrow goes and how it is turned: 0 points down (taskbar at the bottom),
// 180 up (top), -90 left (left), 90 right (right).
struct ArrowPlacement
{
    int x = 0;
    int y = 0;
    int turn = 0;
    bool operator==(const ArrowPlacement&) const = default;
};

// From the main monitor's work area (without the taskbar) and its whole area, and the
// size of the unturned arrow picture. No taskbar edge found: (0, 0), unturned.
ArrowPlacement arrowPlacement(juce::Rectangle<int> workArea, juce::Rectangle<int> wholeArea,
                              int pictureWidth, int pictureHeight);

// The arrow picture turned by `turn` degrees (180, 90 or -90) as a new ARGB image; any
// other turn gives the picture itself. 180 mirrors top to bottom; 90 mirrors across the
// diagonal (a down arrow then points right); -90 turns a quarter clockwise (a down
// arrow then points left).
juce::Image turnedArrowPicture(const juce::Image& arrow, int turn);
}

// The arrow that points at the notification area so that a new user finds the icon.
// A hidden picture window is kept ready and flashed on request; it is prepared anew
// only when the taskbar has moved.
class TrayArrow
{
public:
    TrayArrow();
    ~TrayArrow();

    // Prepares the hidden arrow window for the current taskbar edge, unless the one
    // prepared last still fits.
    void placeTrayArrow();

    // Shows the arrow for about 0.9 s, blocking the message thread for about 1.2 s
    // (messages are processed in two 300 ms stretches). Ignored while a flash runs.
    void flashTrayArrow();

    // True while flashTrayArrow runs; callers that would start a flash check it.
    bool flashing = false;

    // The prepared window, or null.
    CSplashScreen* getArrowWindow() const { return arrowWindow.getComponent(); }
    int getLastTurn() const { return lastPlacement.turn; }

private:
    juce::Component::SafePointer<CSplashScreen> arrowWindow;
    ResourceImage arrowPicture { true, false, false };
    juce::Image turnedPicture;
    polyglade::ArrowPlacement lastPlacement { 0, 0, -1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TrayArrow)
};
