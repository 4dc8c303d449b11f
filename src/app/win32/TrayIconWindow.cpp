/*
 * Prepares nothing for the tray icon window and always returns the fallback colour.
 */
#include "app/TrayIconWindow.h"

namespace polyglade
{
void prepareTrayIconWindow(juce::Component&) {}

juce::Colour trayIconBackground(juce::Component&, juce::Colour fallback)
{
    return fallback;
}
}
