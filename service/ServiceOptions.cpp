/*
 * Parses and checks the service's command line into a ServiceOptions. parse walks the arguments,
 * accepting both "--name value" and "--name=value", validates each value, and then applies
 * cross-checks among options. Those checks use isLoopback and isValidKey, and the same key rule
 * applies to a key read later through acceptKeyLine. When parse accepts --key-from-stdin, the key
 * is still empty; acceptKeyLine supplies it from the first line of standard input.
 */
#include "ServiceOptions.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

namespace polyglade
{
bool ServiceOptions::isLoopback(const std::string& address)
{
    // Only the literal name "localhost" is accepted; other host names are not resolved and count
    // as non-loopback.
    if (address == "localhost")
        return true;
    in_addr v4;
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6;
    // For IPv6 only ::1 is loopback.
    if (inet_pton(AF_INET6, address.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

bool ServiceOptions::isValidKey(const std::string& key)
{
    // 1 to 512 characters, all of them letters, digits, '-' or '_': characters that a key=KEY
    // query value carries without percent-encoding.
    if (key.empty() || key.size() > 512)
        return false;
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_'))
            return false;
    return true;
}

std::string ServiceOptions::usage()
{
    return "Usage: polyglade-service [--port N] [--listen ADDR] [--key KEY | --key-from-stdin]\n"
           "                         [--releases DIR] [--signing-key FILE] [--idle-close SECONDS]\n"
           "                         [--memory-budget MB] [--request-budget SECONDS] [--warm SOURCE|TARGET]\n"
           "                         [--engines FILE]\n"
           "\n"
           "Local translation service for Polyglade: language detection (CLD2), sentence\n"
           "translation (Apertium) and dictionary pages (FreeDict), plus the update check.\n"
           "\n"
           "  --port N        port to listen on (default 8765; 0 picks a free port)\n"
           "  --listen ADDR   address to listen on (default 127.0.0.1). Any address outside\n"
           "                  the loopback range needs --key.\n"
           "  --key KEY       require key=KEY on every translation request (letters, digits,\n"
           "                  '-' and '_')\n"
           "  --key-from-stdin  read that key from the first line of standard input, where\n"
           "                  no other user of the machine can see it\n"
           "  --releases DIR  answer update checks from DIR (files VERSION and Polyglade.exe);\n"
           "                  without it the service announces its own version\n"
           "  --signing-key FILE  sign the release's program with the secret key in FILE\n"
           "                  (tools/sign-release makes one); without it the signature comes\n"
           "                  from Polyglade.exe.sig in the release folder, when there is one\n"
           "  --idle-close SECONDS  stop a translation direction's engine after it has been\n"
           "                  idle this long (default 60; 0 keeps them running)\n"
           "  --memory-budget MB  memory for engines kept warm (default 400); beyond it the\n"
           "                  least recently used ones are stopped\n"
           "  --request-budget SECONDS  longest a translation may take (default 20); a longer\n"
           "                  one is answered with \"took too long\"\n"
           "  --warm SOURCE|TARGET  get this direction ready at start (e.g. en|es)\n"
           "  --engines FILE  online translation engine for what no offline engine serves:\n"
           "                  its address and key, in a file only its owner can read\n"
           "  --help          show this text\n"
           "\n"
           "Once it accepts requests it prints one line with its address. SIGTERM or SIGINT\n"
           "stops it.\n";
}

bool ServiceOptions::parse(const std::vector<std::string>& args, ServiceOptions& options, std::string& error)
{
    for (size_t i = 0; i < args.size(); ++i)
    {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        // Only arguments starting with "--" are split at the first '=': "--port=80" gives name
        // "--port" and value "80", and "--key=a=b" gives value "a=b" (then rejected by the key
        // check).
        if (const size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos)
        {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        if (name == "--help" || name == "-h")
        {
            options.help = true;
            continue;
        }
        // A flag without a value; "--key-from-stdin=x" is not matched here and ends up as an
        // unknown option.
        if (name == "--key-from-stdin" && !hasValue)
        {
            options.keyFromStandardInput = true;
            continue;
        }
        // The three options that take whole numbers share one parsing and range check below.
        const bool counted = name == "--idle-close" || name == "--memory-budget" || name == "--request-budget";
        if (name != "--port" && name != "--listen" && name != "--key" && name != "--releases" && !counted &&
            name != "--warm" && name != "--signing-key" &&
            name != "--engines")
        {
            error = "unknown option '" + args[i] + "'";
            return false;
        }
        if (!hasValue)
        {
            if (i + 1 >= args.size())
            {
                error = name + " needs a value";
                return false;
            }
            value = args[++i];
        }
        if (counted)
        {
            // At most 6 digits keeps std::stoi far from overflow (at most 999999); an empty or
            // non-digit value becomes -1 and fails the range check.
            const bool digits = !value.empty() && value.size() <= 6 &&
                                value.find_first_not_of("0123456789") == std::string::npos;
            const int number = digits ? std::stoi(value) : -1;
            // --idle-close accepts 0 (never close); --memory-budget and --request-budget need at
            // least 1.
            const int least = name == "--idle-close" ? 0 : 1;
            if (number < least)
            {
                error = name + " needs a whole number" + (least == 0 ? "" : " from 1");
                return false;
            }
            (name == "--idle-close" ? options.idleCloseSeconds
             : name == "--memory-budget" ? options.memoryBudgetMegabytes
                                         : options.requestBudgetSeconds) = number;
        }
        else if (name == "--warm")
        {
            const size_t bar = value.find('|');
            // Exactly one '|' with text on both sides: "en|es" passes, while "|es", "en|" and
            // "en|es|fr" are refused.
            if (bar == std::string::npos || bar == 0 || bar + 1 == value.size() ||
                value.find('|', bar + 1) != std::string::npos)
            {
                error = "--warm needs a direction SOURCE|TARGET, e.g. en|es";
                return false;
            }
            options.warmSource = value.substr(0, bar);
            options.warmTarget = value.substr(bar + 1);
        }
        else if (name == "--port")
        {
            // Five digits at most; values such as 70000 pass the digit test and are then refused
            // by the range check. Port 0 is kept as given.
            const bool digits = !value.empty() && value.size() <= 5 &&
                                value.find_first_not_of("0123456789") == std::string::npos;
            const int port = digits ? std::stoi(value) : -1;
            if (port < 0 || port > 65535)
            {
                error = "--port needs a number from 0 to 65535";
                return false;
            }
            options.port = port;
        }
        else if (name == "--listen")
        {
            if (value.empty())
            {
                error = "--listen needs an address";
                return false;
            }
            options.listenAddress = value;
        }
        else if (name == "--key")
        {
            if (!isValidKey(value))
            {
                error = "--key needs a key of letters, digits, '-' and '_'";
                return false;
            }
            options.key = value;
        }
        else if (name == "--signing-key")
        {
            if (value.empty())
            {
                error = "--signing-key needs a file";
                return false;
            }
            options.signingKeyFile = value;
        }
        else if (name == "--engines")
        {
            if (value.empty())
            {
                error = "--engines needs a file";
                return false;
            }
            options.enginesFile = value;
        }
        else
        {
            // Every other name was handled above, so this branch is --releases.
            if (value.empty())
            {
                error = "--releases needs a folder";
                return false;
            }
            options.releasesFolder = value;
        }
    }
    // Cross-checks run only after all arguments are read, so options may come in any order. --help
    // skips the checks that need other options, but not the conflict between the two key sources.
    if (!options.help && !options.signingKeyFile.empty() && options.releasesFolder.empty())
    {
        error = "--signing-key needs --releases: it signs the release folder's program";
        return false;
    }
    // A key given twice is refused rather than letting one source silently win.
    if (options.keyFromStandardInput && !options.key.empty())
    {
        error = "give the key either with --key or on standard input, not both";
        return false;
    }
    // keyFromStandardInput stands in for a key here, because the key is read later through
    // acceptKeyLine.
    if (!options.help && !isLoopback(options.listenAddress) && options.key.empty() && !options.keyFromStandardInput)
    {
        error = "listening on " + options.listenAddress +
                " would open the translation service to the network; give a key with --key KEY "
                "(clients then send key=KEY), or listen on 127.0.0.1";
        return false;
    }
    return true;
}

bool ServiceOptions::acceptKeyLine(std::string line, ServiceOptions& options, std::string& error)
{
    // Only trailing line feeds and carriage returns are removed: "abc\r\n" becomes "abc". An empty
    // line then fails isValidKey.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (!isValidKey(line))
    {
        error = "the key on standard input must be one line of letters, digits, '-' and '_'";
        return false;
    }
    options.key = line;
    return true;
}
}
