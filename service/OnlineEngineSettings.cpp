/*
 * Reads the online engine settings file and checks it. On POSIX systems, load() refuses the file
 * unless it is a regular file owned by the effective user, with no group or other permissions and
 * at most 64 KiB; it then hands the text to parse(). parse() reads one "name = value" per line
 * into the fields, then checks them together: a known engine, an http(s) address with trailing
 * slashes removed, a key for deepl, and no control characters in the key. Errors name the line or
 * setting but never quote a value.
 */
#include "OnlineEngineSettings.h"

#ifdef _WIN32
#include <fstream>
#include <sstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace polyglade
{
namespace
{
std::string trimmed(std::string_view text)
{
    // Spaces, tabs and carriage returns are trimmed, so files with CRLF line ends parse too; an
    // all-blank text gives "".
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

bool isHttpAddress(const std::string& address)
{
    if (!address.starts_with("https://") && !address.starts_with("http://"))
        return false;
    // A space, control character or non-ASCII byte anywhere refuses the whole address.
    for (unsigned char c : address)
        if (c <= ' ' || c >= 0x7F)
            return false;
    return true;
}
}

std::optional<OnlineEngineSettings> OnlineEngineSettings::parse(std::string_view text, std::string& error)
{
    OnlineEngineSettings settings;
    int lineNumber = 0;
    while (!text.empty())
    {
        const size_t end = text.find('\n');
        const std::string line = trimmed(text.substr(0, end));
        // The last line need not end with '\n'; a final newline leaves text empty and ends the
        // loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        // Blank lines and '#' comments still count toward lineNumber, so reported numbers match
        // the file.
        if (line.empty() || line.front() == '#')
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
        {
            error = "line " + std::to_string(lineNumber) + " is not \"name = value\"";
            return std::nullopt;
        }
        const std::string name = trimmed(std::string_view(line).substr(0, equals));
        const std::string value = trimmed(std::string_view(line).substr(equals + 1));
        // A repeated name overwrites the earlier value, so the last line wins. use must be missing
        // or always. timeout must be 1 to 3 digits above zero, so std::stoi cannot overflow:
        // "timeout = 10" gives 10 s, while "0" or "1000" is refused.
        if (name == "engine")
            settings.engine = value;
        else if (name == "address")
            settings.address = value;
        else if (name == "key")
            settings.key = value;
        else if (name == "use" && (value == "missing" || value == "always"))
            settings.use = value == "always" ? Use::always : Use::missing;
        else if (name == "timeout" && !value.empty() && value.size() <= 3 &&
                 value.find_first_not_of("0123456789") == std::string::npos && std::stoi(value) > 0)
            settings.timeout = std::chrono::seconds(std::stoi(value));
        else
        {
            // The value is not repeated: it could be the key on a mistyped line.
            error = "line " + std::to_string(lineNumber) + ": unknown setting or value for \"" + name + "\"";
            return std::nullopt;
        }
    }
    if (settings.engine != "libretranslate" && settings.engine != "deepl")
    {
        error = "engine must be libretranslate or deepl";
        return std::nullopt;
    }
    // deepl without an address gets a default one; libretranslate gets none and fails the check
    // below when empty.
    if (settings.address.empty() && settings.engine == "deepl")
        settings.address = "https://api-free.deepl.com";
    if (!isHttpAddress(settings.address))
    {
        error = "address must be an http:// or https:// address";
        return std::nullopt;
    }
    // Trailing slashes are removed so engines can append "/translate" without doubling the slash.
    while (settings.address.ends_with('/'))
        settings.address.pop_back();
    if (settings.engine == "deepl" && settings.key.empty())
    {
        error = "deepl needs a key";
        return std::nullopt;
    }
    // Control bytes are refused because the key may travel in a header line; an empty key passes
    // this loop.
    for (unsigned char c : settings.key)
        if (c < ' ' || c == 0x7F)
        {
            error = "the key contains control characters";
            return std::nullopt;
        }
    return settings;
}

std::optional<OnlineEngineSettings> OnlineEngineSettings::load(const std::string& path, std::string& error)
{
#ifdef _WIN32
    // A file in the user's profile is the user's alone by the folder's permissions.
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = "cannot open " + path;
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    error.clear();
    // On Windows, a larger file is cut to 64 KiB instead of being refused, and no owner or
    // permission check is made.
    auto settings = parse(text.str().substr(0, 64 * 1024), error);
    if (!settings)
        error = path + ": " + error;
    return settings;
#else
    // O_NOFOLLOW refuses a symbolic link as the last path component, and the checks below use
    // fstat on the opened descriptor, so the file checked is the file read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
    {
        error = "cannot open " + path;
        return std::nullopt;
    }
    struct stat info{};
    std::string text;
    error.clear();
    // The first failing check sets error and skips the read; ownership and permissions are checked
    // before the file is read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        error = path + " is not a regular file";
    else if (info.st_uid != geteuid())
        error = path + " belongs to another user";
    else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        error = path + " holds a key and must be readable only by its owner (chmod 600)";
    else if (info.st_size > 64 * 1024)
        error = path + " is too large";
    else
    {
        char buffer[4096];
        ssize_t got;
        // Reads in 4 KiB pieces until end of file; a negative result from read becomes an error.
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(got));
        if (got < 0)
            error = "cannot read " + path;
    }
    ::close(fd);
    // The descriptor is already closed here on every path, error or not.
    if (!error.empty())
        return std::nullopt;
    auto settings = parse(text, error);
    if (!settings)
        error = path + ": " + error;
    return settings;
#endif
}
}
