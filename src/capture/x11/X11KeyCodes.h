#pragma once
#include <X11/X.h>

namespace polyglade::x11
{
// The virtual-key codes the keyboard rules speak, for X11's key symbols. Keys the rules
// have no name for get a code of their own above 0x1000 (0x1000 + the key's code), which
// keySymForVirtualKey does not know and keyCodeForVirtualKey turns back into that key.
constexpr int unnamedKeyBase = 0x1000;

// The rules' code for a key symbol, 0 when it has none (then the key code is used).
int virtualKeyForKeySym(KeySym keySym);
// The key symbol for a virtual-key code, NoSymbol when there is none.
KeySym keySymForVirtualKey(int virtualKey);
// The name a user knows the key by ("Super", "Menu", "F5"), for messages.
const char* keyNameForVirtualKey(int virtualKey);
}
