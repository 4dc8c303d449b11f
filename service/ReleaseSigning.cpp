/*
 * Ed25519 key generation, hex encoding, key-file storage and detached signing on top of libsodium.
 * Keys and signatures travel as lower-case hex text: toHex writes it, and fromHex reads either
 * case back into raw bytes. The key-file functions combine both with the file system, and signFile
 * reads a file whole through readWholeFile before signing it with signatureHex. generateKeyPair
 * and signatureHex start libsodium themselves, so callers need no setup first.
 */
#include "ReleaseSigning.h"

#include <sodium.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace polyglade
{
namespace
{
void initialiseSodium()
{
    // sodium_init returns 1 when the library is already started, so calling this before each use
    // is harmless; only a negative result is a failure.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot start");
}
}

KeyPair generateKeyPair()
{
    initialiseSodium();
    KeyPair pair;
    crypto_sign_keypair(pair.publicKey.data(), pair.secretKey.data());
    return pair;
}

std::string toHex(const unsigned char* bytes, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * length);
    for (size_t i = 0; i < length; ++i)
    {
        // High nibble first: the byte 0xA7 becomes "a7".
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::optional<std::string> fromHex(std::string_view hex)
{
    // An odd digit count cannot form whole bytes, so "abc" yields nothing rather than a partial
    // result.
    if (hex.size() % 2 != 0)
        return std::nullopt;
    auto value = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2)
    {
        const int high = value(hex[i]), low = value(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

bool writeSecretKeyFile(const std::filesystem::path& path, const SecretKey& key)
{
    std::error_code ignored;
    // Removing the file first makes the open below create it anew under the restricted mask,
    // instead of reusing an existing file's permissions; a missing file is not an error.
    std::filesystem::remove(path, ignored);
    // Mask 077 gives the new file owner-only permissions (0600 from the usual 0666); the old mask
    // is restored at once, because umask applies to the whole process.
    const auto oldMask = umask(077);
    std::ofstream out(path, std::ios::trunc);
    umask(oldMask);
    out << toHex(key.data(), key.size()) << "\n";
    out.close();
    return static_cast<bool>(out);
}

std::optional<SecretKey> readSecretKeyFile(const std::filesystem::path& path, std::string& error)
{
    const auto text = readWholeFile(path);
    if (!text)
    {
        error = "cannot read the key file " + path.string();
        return std::nullopt;
    }
    // Trims blanks such as the line feed written by writeSecretKeyFile; a file of only blanks
    // gives npos and is rejected below.
    const auto first = text->find_first_not_of(" \t\r\n");
    const auto last = text->find_last_not_of(" \t\r\n");
    const auto bytes = first == std::string::npos ? std::nullopt : fromHex(std::string_view(*text).substr(first, last - first + 1));
    if (!bytes || bytes->size() != crypto_sign_SECRETKEYBYTES)
    {
        error = path.string() + " does not hold a secret key (128 hexadecimal digits)";
        return std::nullopt;
    }
    SecretKey key;
    std::copy(bytes->begin(), bytes->end(), key.begin());
    return key;
}

std::string signatureHex(std::string_view bytes, const SecretKey& key)
{
    initialiseSodium();
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                         key.data());
    return toHex(signature, sizeof signature);
}

std::optional<std::string> signFile(const std::filesystem::path& path, const SecretKey& key)
{
    const auto bytes = readWholeFile(path);
    if (!bytes)
        return std::nullopt;
    return signatureHex(*bytes, key);
}

bool isSignatureText(std::string_view text)
{
    return text.size() == 2 * crypto_sign_BYTES && fromHex(text).has_value();
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Only a hard read error counts as failure; an empty file yields an empty string.
    if (in.bad())
        return std::nullopt;
    return bytes.str();
}
}
