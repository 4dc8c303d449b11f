#pragma once

namespace polyglade
{
// The public half of the key that signs releases (Ed25519, 32 bytes). Downloaded programs
// are accepted only with a signature made by its secret half, which never enters this
// tree: whoever publishes releases configures the build with their key's public half
// (POLYGLADE_RELEASE_PUBLIC_KEY, 64 hexadecimal digits; tools/sign-release makes pairs).
extern const unsigned char releasePublicKey[32];
}
