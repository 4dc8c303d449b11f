/*
 * Runs the release tool and the service program as child processes for the Linux tests. runToEnd
 * collects a command's output and exit code; ReleaseToolKey creates a secret key file and keeps
 * the public key the tool prints; publishRelease signs a program into a releases folder;
 * ReleaseService starts the service on port 0 and reads the chosen port from its first output
 * line.
 */
#include "LinuxReleaseTools.h"

namespace polyglade::test
{
juce::String runToEnd(const juce::StringArray& command, int& exitCode, int timeoutMs)
{
    juce::ChildProcess process;
    // Remains -1 when the start fails or the process runs past the timeout and is killed.
    exitCode = -1;
    if (!process.start(command))
        return {};
    // Reading all output happens before the timed wait, so the timeout limits only the wait that
    // follows.
    const auto output = process.readAllProcessOutput();
    if (process.waitForProcessToFinish(timeoutMs))
        exitCode = (int) process.getExitCode();
    else
        process.kill();
    return output;
}

ReleaseToolKey::ReleaseToolKey(const juce::File& folder) : secretKeyFile(folder.getChildFile("release.key"))
{
    int exitCode = 0;
    const auto output = runToEnd({ POLYGLADE_RELEASE_TOOL, "new-key", secretKeyFile.getFullPathName() }, exitCode).trim();
    // 64 hex digits make 32 key bytes; any other output leaves publicKey empty.
    if (exitCode != 0 || output.length() != 64)
        return;
    juce::MemoryBlock bytes;
    bytes.loadFromHexString(output);
    publicKey.assign(static_cast<const unsigned char*>(bytes.getData()),
                     static_cast<const unsigned char*>(bytes.getData()) + bytes.getSize());
}

bool publishRelease(const ReleaseToolKey& key, const juce::String& version, const juce::File& program,
                    const juce::File& releases)
{
    int exitCode = 0;
    runToEnd({ POLYGLADE_RELEASE_TOOL, "publish", "--key", key.secretKeyFile.getFullPathName(), "--version", version,
               "--program", program.getFullPathName(), "--releases", releases.getFullPathName() },
             exitCode);
    return exitCode == 0;
}

ReleaseService::ReleaseService(const juce::StringArray& extraArguments)
{
    // Port 0 lets the system choose a free port.
    juce::StringArray command { POLYGLADE_SERVICE_PROGRAM, "--port", "0" };
    command.addArray(extraArguments);
    if (!process.start(command, juce::ChildProcess::wantStdOut))
        return;
    // "polyglade-service listening on http://127.0.0.1:PORT"
    juce::String line;
    char c = 0;
    // Reads one character at a time up to the first newline or 200 characters, so only the first
    // line is consumed.
    while (line.length() < 200 && process.readProcessOutput(&c, 1) == 1 && c != '\n')
        line += c;
    port = line.fromLastOccurrenceOf(":", false, false).getIntValue();
}

ReleaseService::~ReleaseService()
{
    if (process.isRunning())
        process.kill();
}
}
