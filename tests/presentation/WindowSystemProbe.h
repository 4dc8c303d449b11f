#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

namespace polyglade::test
{
// Whether the system takes a click at `point` (component coordinates) as one on the
// component's desktop window, by the window's shape as the system holds it (X11: the input
// shape; Windows: the window region). Nothing when the system cannot tell.
std::optional<bool> windowShapeContains(juce::Component& component, juce::Point<int> point);

// Lets X errors pass as the program does: JUCE ignores them in an application, but in a test
// process Xlib's default handler would end the process (JUCE asks for window manager atoms
// that a bare X server does not have). Nothing to do on Windows.
void tolerateWindowSystemErrors();
}
