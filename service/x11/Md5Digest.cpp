/*
 * Computes an MD5 digest with OpenSSL's EVP interface. A failed step or a finished digest clears
 * ok, after which add does nothing and finish returns an empty string.
 */
#include "Md5Digest.h"

#include <openssl/evp.h>

namespace polyglade
{
struct Md5Digest::State
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // This relies on context being declared, and so initialised, before ok.
    bool ok = context != nullptr && EVP_DigestInit_ex(context, EVP_md5(), nullptr) == 1;
    ~State() { EVP_MD_CTX_free(context); }
};

Md5Digest::Md5Digest() : state(std::make_unique<State>())
{
}

Md5Digest::~Md5Digest() = default;

void Md5Digest::add(const void* bytes, size_t length)
{
    if (state->ok)
        state->ok = EVP_DigestUpdate(state->context, bytes, length) == 1;
}

std::string Md5Digest::finish()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (!state->ok || EVP_DigestFinal_ex(state->context, digest, &length) != 1)
        return {};
    state->ok = false;
    return hex(digest, length);
}
}
