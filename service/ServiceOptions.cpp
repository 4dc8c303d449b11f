#include "ServiceOptions.h"

#include <arpa/inet.h>

namespace polyglade
{
bool ServiceOptions::isLoopback(const std::string& address)
{
    if (address == "localhost")
        return true;
    in_addr v4;
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6;
    if (inet_pton(AF_INET6, address.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

bool ServiceOptions::isValidKey(const std::string& key)
{
    if (key.empty() || key.size() > 512)
        return false;
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_'))
            return false;
    return true;
}

std::string ServiceOptions::usage()
{
    return "Usage: polyglade-service [--port N] [--listen ADDR] [--key KEY] [--releases DIR]\n"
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
           "  --releases DIR  answer update checks from DIR (files VERSION and Polyglade.exe);\n"
           "                  without it the service announces its own version\n"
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
        if (name != "--port" && name != "--listen" && name != "--key" && name != "--releases" &&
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
        if (name == "--port")
        {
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
            if (value.empty())
            {
                error = "--releases needs a folder";
                return false;
            }
            options.releasesFolder = value;
        }
    }
    if (!options.help && !isLoopback(options.listenAddress) && options.key.empty())
    {
        error = "listening on " + options.listenAddress +
                " would open the translation service to the network; give a key with --key KEY "
                "(clients then send key=KEY), or listen on 127.0.0.1";
        return false;
    }
    return true;
}
}
