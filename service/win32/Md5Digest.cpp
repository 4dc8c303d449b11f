/*
 * Computes an MD5 digest through the CryptoAPI: add feeds bytes and finish passes the 16-byte
 * result to hex. Any failed step clears ok, after which add does nothing and finish returns an
 * empty string. finish clears it too, so each digest finishes only once.
 */
#include "Md5Digest.h"

#include <windows.h>
#include <wincrypt.h>

namespace polyglade
{
struct Md5Digest::State
{
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    // ok is initialised after provider and hash only because they are declared above it.
    bool ok = CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT) &&
              CryptCreateHash(provider, CALG_MD5, 0, 0, &hash);
    ~State()
    {
        if (hash != 0)
            CryptDestroyHash(hash);
        if (provider != 0)
            CryptReleaseContext(provider, 0);
    }
};

Md5Digest::Md5Digest() : state(std::make_unique<State>())
{
}

Md5Digest::~Md5Digest() = default;

void Md5Digest::add(const void* bytes, size_t length)
{
    const auto* at = static_cast<const BYTE*>(bytes);
    while (state->ok && length > 0)
    {
        // CryptHashData takes a DWORD length, so large buffers go in parts of at most 0x10000000
        // bytes.
        const DWORD part = length > 0x10000000 ? 0x10000000 : static_cast<DWORD>(length);
        state->ok = CryptHashData(state->hash, at, part, 0);
        at += part;
        length -= part;
    }
}

std::string Md5Digest::finish()
{
    BYTE digest[16];
    DWORD length = sizeof digest;
    if (!state->ok || !CryptGetHashParam(state->hash, HP_HASHVAL, digest, &length, 0))
        return {};
    state->ok = false;
    return hex(digest, length);
}
}
