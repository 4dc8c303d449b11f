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
    bool keyFromStandardInput = false; // the key is the first line of standard input
    std::string releasesFolder;
    std::string signingKeyFile; // secret key that signs the release folder's program
    int idleCloseSeconds = 60;  // an engine idle this long is stopped; 0: never
    int memoryBudgetMegabytes = 400;
    int requestBudgetSeconds = 20; // every answer leaves within this time
    std::string warmSource, warmTarget; // a direction to get ready at start
    std::string enginesFile; // online engine settings (OnlineEngineSettings); empty: offline only
    bool help = false;

    // Parses the arguments after the program name. False with a message for the user when
    // an option is unknown, lacks its value, or the combination is unsafe (a network
    // address without a key).
    static bool parse(const std::vector<std::string>& args, ServiceOptions& options, std::string& error);
    // The key's line as it arrives on standard input: the key without its line end. False
    // when it is not a valid key.
    static bool acceptKeyLine(std::string line, ServiceOptions& options, std::string& error);

    static std::string usage();
    // 127.0.0.0/8, ::1 and "localhost".
    static bool isLoopback(const std::string& address);
    // Keys travel unencoded in URLs: letters, digits, '-' and '_' only.
    static bool isValidKey(const std::string& key);
};
}
