#pragma once
#include <sodium.h>
#include <juce_cryptography/juce_cryptography.h>
#include "support/ScriptedHttpPeer.h"
#include "support/TestSupport.h"
#include "update/UpdateCheck.h"

namespace polyglade::test
{
// A throwaway signing key made for one test.
struct ThrowawayKey
{
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];

    ThrowawayKey();
    juce::String sign(const juce::MemoryBlock& bytes) const; // 128 hex digits
};

// The version answer a release server sends.
juce::String versionAnswerText(const juce::String& version, const juce::MemoryBlock& program, const juce::String& signature);

// Bytes that stand in for a program.
juce::MemoryBlock programBytes(const juce::String& seed, int size = 200000);

// Records what the check shows; answers the no-response box from a script.
class RecordingDialogs : public UpdateDialogs
{
public:
    void showUpdateWindow(const juce::String& caption) override;
    void closeUpdateWindow() override { ++windowsClosed; }
    bool askRetry(const juce::String& message) override;
    void showMessage(const juce::String& message) override { messages.add(message); }

    juce::StringArray captions;
    int windowsClosed = 0;
    juce::StringArray retryBoxes;
    juce::StringArray messages;
    // Answers of the no-response box, in order; "continue" once they are used up.
    std::vector<bool> retryAnswers;
};

// A program folder, a settings file and a check set up to talk to a host; the updater is
// a file in the folder and its start is recorded, not made.
class UpdateCheckRig
{
public:
    explicit UpdateCheckRig(const unsigned char* publicKey);
    ~UpdateCheckRig();

    int check(const juce::String& host);

    TemporaryFolder folder;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<CCurlLibrary> curl;
    RecordingDialogs dialogs;
    int timeoutDetection = 800;
    UpdateSetup setup;
    struct Launch
    {
        juce::File updater;
        juce::String programName;
    };
    std::vector<Launch> launches;
    bool launchSucceeds = true;

    juce::File downloadedProgram() const;
    juce::File updaterFile() const { return folder.file("update-stand-in"); }
};
}
