#pragma once
#include <juce_core/juce_core.h>

namespace polyglade
{
// The program's default back end is the local translation service on 127.0.0.1. When
// the configured hosts are that default and nothing answers there, the program starts
// the service installed beside it and stops it again at exit. Hosts the user changed
// are left alone: the program never starts a service for somebody else's address.
class LocalServiceLauncher
{
public:
    ~LocalServiceLauncher();

    // True when `host` ("127.0.0.1:8765", optionally with "http://") is the default.
    static bool isDefaultLocalHost(const juce::String& host);

    // True when something accepts connections at the host's address within the time.
    static bool somethingAnswers(const juce::String& host, int timeoutMs);

    // Starts `serviceProgram` when every host is the default and none answers; waits up
    // to `readyTimeoutMs` for it to accept connections. True when a service answers.
    bool ensureRunning(const juce::StringArray& hosts, const juce::File& serviceProgram, int readyTimeoutMs = 8000);

    bool startedByUs() const { return process != 0; }

    // The user's online engine settings (engine, address, key) for the service, handed over
    // by name only: the key stays out of process listings. Made readable by the user alone
    // before the service sees it, which refuses it otherwise. Ignored when it does not exist.
    juce::File onlineEngineSettings;
    static constexpr const char* onlineEngineFileName = "OnlineEngine.txt";
    void stop();

    // The service program beside the running executable.
    static juce::File serviceBesideExecutable();

private:
    int process = 0; // the service's process id while we run it
};

namespace detail
{
// Starts a program that ends together with this process, however this one ends.
int startTiedProcess(const juce::StringArray& arguments);
bool processIsRunning(int pid);
void stopProcess(int pid);
}
}
