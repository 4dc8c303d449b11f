#pragma once
#include <juce_core/juce_core.h>
#include <memory>
#include <string>

namespace polyglade
{
class SettingsStore;

namespace detail
{
// A child program that ends together with this process, however this one ends (the
// kernel's parent-death signal on Linux, a job object on Windows), with its standard input
// and output joined to this process by pipes that no other process holds.
class TiedProcess
{
public:
    TiedProcess();
    ~TiedProcess(); // stops the program
    TiedProcess(const TiedProcess&) = delete;
    TiedProcess& operator=(const TiedProcess&) = delete;

    bool start(const juce::StringArray& arguments);
    bool writeToInput(const std::string& bytes);
    // One line of the program's output without its line end; false when none came in time
    // or the program ended.
    bool readLine(std::string& line, int timeoutMs);
    bool isRunning();
    // Asks the program to end, then ends it.
    void stop();
    int processId() const;

    struct Handles;

private:
    std::unique_ptr<Handles> handles;
};

// Bytes from the system's cryptographic random source; false when it failed.
bool secureRandomBytes(void* buffer, size_t length);
}

// The program's default back end is its own local translation service. When the configured
// hosts are the defaults, the program starts the service installed beside it on a free
// loopback port with a fresh random key, handed over through the service's standard input
// where no other user can read it, and talks to that port with that key for the session.
// Whatever else listens on the default port is never asked. Hosts the user changed are
// left alone: the program never starts a service for somebody else's address.
class LocalServiceLauncher
{
public:
    ~LocalServiceLauncher();

    // True when `host` ("127.0.0.1:8765", optionally with "http://") is the default.
    static bool isDefaultLocalHost(const juce::String& host);

    // When every host of the settings is the default, starts the own service and points
    // the working copies of the hosts and the key at it; the settings file keeps its
    // values. When the service cannot be started, the hosts point at a closed port, so
    // requests fail with the connection message rather than reach a stranger. False when
    // the settings name other hosts or the service did not start. `warmDirection`
    // ("en|es", or empty) is got ready at the service's start.
    bool takeOverDefaultHosts(SettingsStore& settings, const juce::File& serviceProgram,
                              const juce::String& warmDirection = {}, int readyTimeoutMs = 8000);

    // Starts the service with a fresh key and waits for its address line.
    bool startOwnService(const juce::File& serviceProgram, const juce::String& warmDirection = {},
                         int readyTimeoutMs = 8000);
    bool startedByUs() const { return process != nullptr; }
    int port() const { return servicePort; }
    juce::String host() const { return "127.0.0.1:" + juce::String(servicePort); }
    const juce::String& key() const { return serviceKey; }
    int processId() const;

    // The user's online engine settings (engine, address, key) for the service, handed over
    // by name only: the key stays out of process listings. Made readable by the user alone
    // before the service sees it, which refuses it otherwise. Ignored when it does not exist.
    juce::File onlineEngineSettings;
    static constexpr const char* onlineEngineFileName = "OnlineEngine.txt";
    void stop();

    // The address the session uses when the own service could not be started: nothing
    // listens on port 0.
    static constexpr const char* unreachableHost = "127.0.0.1:0";

    // 86 characters of letters, digits, '-' and '_', like the built-in key; empty when the
    // system gave no random bytes.
    static juce::String freshKey();
    // The port of the service's first line ("polyglade-service listening on
    // http://127.0.0.1:PORT"), or -1 when the line is not that.
    static int portFromAnnouncement(const juce::String& line);

    // "source|target" of the settings when the source is fixed, for the service to get
    // ready at start; empty with automatic detection, where the direction is not known.
    static juce::String configuredDirection(const SettingsStore& settings);

    // The service program beside the running executable.
    static juce::File serviceBesideExecutable();

    // The service program to start: the one beside the executable (a build folder, a
    // portable copy), else the installed one in lib/polyglade beside the executable's
    // bin folder (the Debian package puts it in /usr/lib/polyglade).
    static juce::File findServiceProgram();
    static juce::File findServiceProgram(const juce::File& executable);

private:
    std::unique_ptr<detail::TiedProcess> process;
    int servicePort = -1;
    juce::String serviceKey;
};
}
