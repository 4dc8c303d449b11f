#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

namespace polyglade
{
// Gives a component's desktop window the outline `shape` (component coordinates), so
// that clicks outside it reach the window behind. Windows: a window region; X11: the
// X Shape extension, which also hides the corners where no compositor draws alpha.
// Does nothing while the component has no native window.
void applyWindowShape(juce::Component& component, const juce::RectangleList<int>& shape);
}
