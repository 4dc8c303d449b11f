#pragma once
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace polyglade
{
// The folder the update endpoints answer from: a file "VERSION" whose first line is the
// current version, and the program "Polyglade.exe" whose MD5 digest the version answer
// announces and whose bytes the download delivers. Both names are fixed; nothing from a
// request ever names a file.
class ReleaseFolder
{
public:
    static constexpr const char* versionFileName = "VERSION";
    static constexpr const char* programFileName = "Polyglade.exe";

    explicit ReleaseFolder(std::filesystem::path folder);

    struct Release
    {
        std::string version;
        std::string md5; // 32 lower-case hexadecimal digits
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
};
}
