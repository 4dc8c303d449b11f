/*
 * Converts between X11 key symbols and the rules' virtual-key codes, and gives keys a user-facing
 * name. Both directions check the shared table first and then fall back to contiguous ranges for
 * F1–F12, letters and digits. Because a code can appear twice in the table, the reverse lookup
 * returns the first symbol listed for it.
 */
#include "capture/x11/X11KeyCodes.h"
#include "capture/KeyboardPlatform.h"
#include <X11/keysym.h>

namespace polyglade::x11
{
namespace
{
struct Pair
{
    KeySym keySym;
    int virtualKey;
};

// The first entry of a virtual key is the symbol it is typed with.
constexpr Pair table[] = {
    { XK_Super_L, vk::leftWindows },
    { XK_Super_R, vk::rightWindows },
    { XK_Menu, vk::applications },
    { XK_Escape, vk::escape },
    { XK_space, vk::space },
    { XK_Control_L, vk::control },
    { XK_Control_R, vk::control },
    { XK_Shift_L, 0x10 },
    { XK_Shift_R, 0x10 },
    { XK_Alt_L, 0x12 },
    { XK_Alt_R, 0x12 },
    { XK_Return, 0x0D },
    { XK_Tab, 0x09 },
    { XK_BackSpace, 0x08 },
    { XK_Delete, 0x2E },
    { XK_Left, 0x25 },
    { XK_Up, 0x26 },
    { XK_Right, 0x27 },
    { XK_Down, 0x28 },
};
}

int virtualKeyForKeySym(KeySym keySym)
{
    // The table is checked before the ranges, so a symbol listed there keeps its table code.
    for (const auto& pair : table)
        if (pair.keySym == keySym)
            return pair.virtualKey;
    if (keySym >= XK_F1 && keySym <= XK_F12)
        return vk::f1 + (int) (keySym - XK_F1);
    // Both letter cases give the upper-case code: XK_q and XK_Q each return 'Q'.
    if (keySym >= XK_a && keySym <= XK_z)
        return 'A' + (int) (keySym - XK_a);
    if (keySym >= XK_A && keySym <= XK_Z)
        return 'A' + (int) (keySym - XK_A);
    if (keySym >= XK_0 && keySym <= XK_9)
        return '0' + (int) (keySym - XK_0);
    return 0;
}

KeySym keySymForVirtualKey(int virtualKey)
{
    // The first match wins: vk::control gives XK_Control_L, never XK_Control_R.
    for (const auto& pair : table)
        if (pair.virtualKey == virtualKey)
            return pair.keySym;
    if (virtualKey >= vk::f1 && virtualKey <= vk::f12)
        return XK_F1 + (KeySym) (virtualKey - vk::f1);
    // Letters come back as lower-case symbols, so 'Q' gives XK_q.
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return XK_a + (KeySym) (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9')
        return XK_0 + (KeySym) (virtualKey - '0');
    return NoSymbol;
}

const char* keyNameForVirtualKey(int virtualKey)
{
    static const char* const functionKeys[] = { "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12" };
    if (virtualKey >= vk::f1 && virtualKey <= vk::f12)
        return functionKeys[virtualKey - vk::f1];
    if (virtualKey == vk::applications)
        return "Menu";
    // Any code that is neither an F-key nor vk::applications is named "Super".
    return "Super";
}
}
