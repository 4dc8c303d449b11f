#pragma once
#include <vector>
#include <juce_graphics/juce_graphics.h>

namespace polyglade
{
// One top-level window as the tray icon's show-or-hide decision sees it.
struct StackedWindow
{
    bool visible = false;
    bool ownWindow = false; // made by this program
    juce::Rectangle<int> bounds; // outer rectangle in screen pixels
};

// True when the topmost visible window at or below the foreground window is a foreign
// one that overlaps the topmost visible window of ours below it. `stack` starts at the
// foreground window and goes down the z-order. An empty stack, a stack with no visible
// window, or one whose topmost visible window is ours, is not covered.
bool mainWindowCovered(const std::vector<StackedWindow>& stack);

// Whether a click on the tray icon leaves the main window shown (and brought to the
// front): a hidden main window is shown, a visible one that something foreign covers is
// brought forward, a visible uncovered one is hidden.
bool trayClickShowsMainWindow(bool mainWindowVisible, const std::vector<StackedWindow>& stack);

// The real top-level windows from the foreground window downwards. Windows: the z-order
// from GetForegroundWindow, own windows told by their class name prefix. X11: the
// window manager's stacking list (or the root's children without one) from the active
// window downwards, own windows told by the program's WM_CLASS or process id.
std::vector<StackedWindow> windowStackFromForeground();
}
