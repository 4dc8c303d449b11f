#pragma once

namespace polyglade
{
// Switches on the system-wide drop shadow under menus and tool windows (Windows). X11
// has no such switch: shadows are the compositor's business, so it does nothing there.
void enableDropShadows();
}
