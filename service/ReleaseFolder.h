#pragma once
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "ReleaseSigning.h"

namespace polyglade
{
// The folder the update endpoints answer from: a file "VERSION" whose first line is the
// current version, and the program "Polyglade.exe" whose MD5 digest and Ed25519 signature
// the version answer announces and whose bytes the download delivers. The signature is
// made with the secret key the service was given, or else read from "Polyglade.exe.sig"
// (written by the release tool) when that file is there. The names are fixed; nothing
// from a request ever names a file.
class ReleaseFolder
{
public:
    static constexpr const char* versionFileName = "VERSION";
    static constexpr const char* programFileName = "Polyglade.exe";
    static constexpr const char* signatureFileName = "Polyglade.exe.sig";

    explicit ReleaseFolder(std::filesystem::path folder, std::optional<SecretKey> signingKey = std::nullopt);

    struct Release
    {
        std::string version;
        std::string md5;       // 32 lower-case hexadecimal digits
        std::string signature; // 128 hexadecimal digits, or empty when the release is unsigned
    };

    // The current release, or nothing (with a reason) when a file is missing or unreadable
    // or the version is not a plain version text.
    std::optional<Release> current(std::string& error);
    std::filesystem::path programPath() const { return folder / programFileName; }

    // MD5 of a file as 32 lower-case hexadecimal digits, or nothing when it cannot be read.
    static std::optional<std::string> md5OfFile(const std::filesystem::path& path);
    static std::string md5OfText(std::string_view text);
    // Letters, digits, '.', '-' and '_', at most 32 characters: safe inside the answer,
    // whose fields end at the first comma.
    static bool isPlainVersion(std::string_view version);

private:
    const std::filesystem::path folder;
    // The digest is recomputed only when the program's size or time changes.
    std::mutex cacheLock;
    std::uintmax_t cachedSize = 0;
    std::filesystem::file_time_type cachedTime{};
    std::string cachedMd5;
    std::string cachedSignature;
    const std::optional<SecretKey> signingKey;
};
}
