#pragma once
#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>

// What the system itself says about a component's desktop window, asked outside JUCE.
namespace polyglade::test
{
// The window's outline (region or X shape) in component coordinates. A window without
// an outline gives its whole rectangle.
juce::RectangleList<int> windowShape(juce::Component& component);

// Whether the system keeps the window above normal ones.
bool windowIsAlwaysOnTop(juce::Component& component);

// Whether the window is mapped / shown.
bool windowIsShown(juce::Component& component);

// A top-level window made by the test outside JUCE, so it belongs to no program the
// tray icon knows; shown on top of the others and made the foreground window.
class ForeignWindow
{
public:
    explicit ForeignWindow(juce::Rectangle<int> bounds);
    ~ForeignWindow();
    void moveTo(juce::Point<int> topLeft);

    struct Native;

private:
    std::unique_ptr<Native> native;
};

// Lets the message loop run for `milliseconds`.
void pumpMessages(int milliseconds);
}
