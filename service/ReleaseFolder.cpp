/*
 * Reads the current release from the folder. current() takes the version from VERSION, then the
 * program's MD5 and key-made signature, recomputing both only when the program's size or
 * modification time differs from the cached values. Without a signing key, the signature comes
 * from the .sig file at each call. The cache is guarded by a mutex, so concurrent calls wait for
 * one computation instead of racing.
 */
#include "ReleaseFolder.h"

#include "Md5Digest.h"

#include <fstream>
#include <memory>

namespace polyglade
{
std::string Md5Digest::hex(const unsigned char* bytes, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < length; ++i)
    {
        // Each byte gives two digits, high nibble first: 0xA3 gives "a3".
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

ReleaseFolder::ReleaseFolder(std::filesystem::path f, std::optional<SecretKey> key)
    : folder(std::move(f)), signingKey(std::move(key))
{
}

bool ReleaseFolder::isPlainVersion(std::string_view version)
{
    if (version.empty() || version.size() > 32)
        return false;
    for (char c : version)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
              c == '-' || c == '_'))
            return false;
    return true;
}

std::string ReleaseFolder::md5OfText(std::string_view text)
{
    Md5Digest digest;
    digest.add(text.data(), text.size());
    return digest.finish();
}

std::optional<std::string> ReleaseFolder::md5OfFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    Md5Digest digest;
    char buffer[65536];
    while (in)
    {
        in.read(buffer, sizeof buffer);
        if (in.gcount() > 0)
            digest.add(buffer, static_cast<size_t>(in.gcount()));
    }
    if (in.bad())
        return std::nullopt;
    const std::string hex = digest.finish();
    if (hex.empty())
        return std::nullopt;
    return hex;
}

std::optional<ReleaseFolder::Release> ReleaseFolder::current(std::string& error)
{
    std::ifstream versionFile(folder / versionFileName);
    std::string version;
    if (!versionFile || !std::getline(versionFile, version))
    {
        error = "the release folder has no readable VERSION file";
        return std::nullopt;
    }
    // Trailing CR, spaces and tabs are removed first, then leading spaces and tabs, so "1.2.3\r"
    // from a CRLF file gives "1.2.3".
    while (!version.empty() && (version.back() == '\r' || version.back() == ' ' || version.back() == '\t'))
        version.pop_back();
    version.erase(0, version.find_first_not_of(" \t"));
    if (!isPlainVersion(version))
    {
        error = "VERSION must hold letters, digits, '.', '-' or '_' (at most 32)";
        return std::nullopt;
    }

    std::error_code fsError;
    const auto program = programPath();
    const auto size = std::filesystem::file_size(program, fsError);
    // The time is read only when the size was read; either failure leaves fsError set for the
    // check below.
    const auto time = fsError ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(program, fsError);
    if (fsError || !std::filesystem::is_regular_file(program, fsError))
    {
        error = std::string("the release folder has no readable ") + programFileName;
        return std::nullopt;
    }

    std::lock_guard guard(cacheLock);
    // A key-made signature is cached with the digest, since both change only with the program
    // bytes.
    if (cachedMd5.empty() || size != cachedSize || time != cachedTime)
    {
        const auto md5 = md5OfFile(program);
        if (!md5)
        {
            error = std::string("cannot read ") + programFileName;
            return std::nullopt;
        }
        std::string signature;
        if (signingKey)
        {
            const auto made = signFile(program, *signingKey);
            if (!made)
            {
                error = std::string("cannot read ") + programFileName;
                return std::nullopt;
            }
            signature = *made;
        }
        // The cache fields are written only after both the digest and the signature succeed, so a
        // failure leaves the previous cache intact.
        cachedMd5 = *md5;
        cachedSignature = signature;
        cachedSize = size;
        cachedTime = time;
    }
    std::string signature = cachedSignature;
    // With a key, cachedSignature is already the answer; without one it is "", so the release
    // stays unsigned unless the file below supplies a signature.
    if (!signingKey)
    {
        // Read at every answer: the release tool may put it there after the program.
        const auto text = readWholeFile(folder / signatureFileName);
        if (text)
        {
            // Trailing spaces and line ends are cut; text that still fails isSignatureText is
            // ignored.
            const auto end = text->find_last_not_of(" \t\r\n");
            const auto trimmed = text->substr(0, end == std::string::npos ? 0 : end + 1);
            if (isSignatureText(trimmed))
                signature = trimmed;
        }
    }
    // Copies are returned, so the caller holds nothing from the cache once the lock is released.
    return Release{version, cachedMd5, signature};
}
}
