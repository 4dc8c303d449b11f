#pragma once
#include "app/OldSchoolLookAndFeel.h"
#include "settings/SettingsStore.h"

namespace polyglade
{
// What the settings window needs of the program that owns it (the central component):
// the settings with their working copies, the interface look, and the few actions the
// pages trigger elsewhere.
class SettingsWindowHost
{
public:
    virtual ~SettingsWindowHost() = default;

    virtual SettingsStore& settingsStore() = 0;
    // The program's look-and-feel: interface font height, font factor and typeface.
    virtual OldSchoolLookAndFeel& interfaceLook() = 0;

    // Does what the minimise button does: restart when the interface language was
    // changed, otherwise disable both Apply buttons and hide the main window.
    virtual void applySettingsAndMinimise() = 0;

    // The hotkey list changed: the capture watches the new key from the next press on.
    virtual void setHotkeyFromIndex(int hotkeyIndex) = 0;

    // The arrow that points at the notification area.
    virtual bool isTrayArrowFlashing() const = 0;
    virtual void flashTrayArrow() = 0;
};
}
