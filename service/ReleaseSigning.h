#pragma once
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace polyglade
{
// Ed25519 signatures of release programs (libsodium). Keys are kept as hexadecimal text:
// a secret key file holds 128 digits (libsodium's 64-byte secret key), a public key 64.
using SecretKey = std::array<unsigned char, 64>;
using PublicKey = std::array<unsigned char, 32>;

struct KeyPair
{
    PublicKey publicKey;
    SecretKey secretKey;
};

KeyPair generateKeyPair();

std::string toHex(const unsigned char* bytes, size_t length);
// The bytes of an even number of hexadecimal digits (either case), or nothing.
std::optional<std::string> fromHex(std::string_view hex);

// Writes the secret key as hexadecimal text, readable by the owner only. False on failure.
bool writeSecretKeyFile(const std::filesystem::path& path, const SecretKey& key);
// The secret key in a file written by writeSecretKeyFile (surrounding blanks allowed), or
// nothing with a reason.
std::optional<SecretKey> readSecretKeyFile(const std::filesystem::path& path, std::string& error);

// The detached signature of the bytes, as 128 lower-case hexadecimal digits.
std::string signatureHex(std::string_view bytes, const SecretKey& key);
// The signature of a whole file, or nothing when it cannot be read.
std::optional<std::string> signFile(const std::filesystem::path& path, const SecretKey& key);
// 128 hexadecimal digits: what a signature file may hold.
bool isSignatureText(std::string_view text);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);
}
