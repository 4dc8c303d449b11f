#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

namespace polyglade
{
// Readies the tray icon's own window before the icon picture is set. X11 tray hosts
// (XEmbed) take the icon reliably only from an opaque, 22 x 22, temporary
// (override-redirect) window; Windows needs nothing.
void prepareTrayIconWindow(juce::Component& icon);

// What an opaque X11 tray icon is painted on, so that its picture's transparent parts
// look like the tray around it: the host's colour beside the embedded icon, or
// `fallback` while it is not embedded (and always on Windows, which draws the icon
// itself).
juce::Colour trayIconBackground(juce::Component& icon, juce::Colour fallback);

// X11 only: the window of the XEmbed tray host that owns the screen's system tray
// selection, or 0 when no tray host runs (or there is no display).
unsigned long xembedTrayHost();
}
