#pragma once
#include <string>
#include <vector>

namespace polyglade
{
// The service's command line.
struct ServiceOptions
{
    static constexpr int defaultPort = 8765;
    static constexpr const char* defaultAddress = "127.0.0.1";

    std::string listenAddress = defaultAddress;
    int port = defaultPort; // 0: any free port (the printed address tells which)
    std::string key;        // empty: no key (only allowed on loopback)
    std::string releasesFolder;
    std::string enginesFile; // online engine settings (OnlineEngineSettings); empty: offline only
    bool help = false;

    // Parses the arguments after the program name. False with a message for the user when
    // an option is unknown, lacks its value, or the combination is unsafe (a network
    // address without a key).
    static bool parse(const std::vector<std::string>& args, ServiceOptions& options, std::string& error);

    static std::string usage();
    // 127.0.0.0/8, ::1 and "localhost".
    static bool isLoopback(const std::string& address);
    // Keys travel unencoded in URLs: letters, digits, '-' and '_' only.
    static bool isValidKey(const std::string& key);
};
}
