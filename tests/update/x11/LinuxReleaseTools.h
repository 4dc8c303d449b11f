#pragma once
#include <juce_core/juce_core.h>
#include <vector>

namespace polyglade::test
{
// Runs a program to its end; its output, and the exit code in `exitCode`.
juce::String runToEnd(const juce::StringArray& command, int& exitCode, int timeoutMs = 30000);

// A signing key made with the release tool in a folder of the test's.
struct ReleaseToolKey
{
    explicit ReleaseToolKey(const juce::File& folder);
    juce::File secretKeyFile;
    std::vector<unsigned char> publicKey; // 32 bytes, empty when the tool failed
};

// Publishes a program into a release folder with the release tool; true on success.
bool publishRelease(const ReleaseToolKey& key, const juce::String& version, const juce::File& program,
                    const juce::File& releases);

// A real polyglade-service on 127.0.0.1 and a free port.
class ReleaseService
{
public:
    explicit ReleaseService(const juce::StringArray& extraArguments = {});
    ~ReleaseService();
    bool started() const { return port > 0; }
    juce::String host() const { return "127.0.0.1:" + juce::String(port); }

private:
    juce::ChildProcess process;
    int port = 0;
};
}
