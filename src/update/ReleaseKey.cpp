/*
 * Turns the build's 64-digit hexadecimal key setting into the 32 bytes of releasePublicKey, two
 * digits per byte, with its length checked at compile time.
 */
#include "update/ReleaseKey.h"

namespace
{
constexpr const char keyHex[] = POLYGLADE_RELEASE_PUBLIC_KEY;
// The 65 counts the 64 digits and the closing null.
static_assert(sizeof keyHex == 65, "POLYGLADE_RELEASE_PUBLIC_KEY must be 64 hexadecimal digits");

constexpr int nibble(char c)
{
    // -1000 outweighs any partner digit (at most 15 * 16 or 15), so one bad character makes the
    // byte's sum negative and keyByte takes its throw branch.
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1000;
}

constexpr unsigned char keyByte(int i)
{
    const int value = nibble(keyHex[2 * i]) * 16 + nibble(keyHex[2 * i + 1]);
    return value < 0 ? throw "POLYGLADE_RELEASE_PUBLIC_KEY holds a character that is not a hexadecimal digit"
                     : (unsigned char) value;
}
}

namespace polyglade
{
#define POLYGLADE_KEY_BYTES4(i) keyByte(i), keyByte(i + 1), keyByte(i + 2), keyByte(i + 3)
const unsigned char releasePublicKey[32] = {
    POLYGLADE_KEY_BYTES4(0),  POLYGLADE_KEY_BYTES4(4),  POLYGLADE_KEY_BYTES4(8),  POLYGLADE_KEY_BYTES4(12),
    POLYGLADE_KEY_BYTES4(16), POLYGLADE_KEY_BYTES4(20), POLYGLADE_KEY_BYTES4(24), POLYGLADE_KEY_BYTES4(28)
};
#undef POLYGLADE_KEY_BYTES4
}
