#pragma once
#include <functional>
#include <juce_data_structures/juce_data_structures.h>
#include "translation/CCurlLibrary.h"
#include "update/ReleaseKey.h"
#include "update/UpdateAnswer.h"

namespace polyglade
{
// What the update check shows the user; the program puts real windows behind it.
class UpdateDialogs
{
public:
    virtual ~UpdateDialogs() = default;
    // The update window with its caption, on screen while the download runs.
    virtual void showUpdateWindow(const juce::String& caption) = 0;
    virtual void closeUpdateWindow() = 0;
    // The no-response box: true for "Retry", false to go on with the start.
    virtual bool askRetry(const juce::String& message) = 0;
    // A box with one button.
    virtual void showMessage(const juce::String& message) = 0;
};

// Everything the check works with, handed in by the program (and by tests).
struct UpdateSetup
{
    CCurlLibrary* curl = nullptr;        // null counts as a network library without handle
    juce::String updateServerHost;       // "127.0.0.1:8765", optionally with a scheme
    juce::String referer;                // the home page address
    juce::String programVersion;         // the running program's version
    juce::File programFolder;            // where the downloaded program is written
    juce::PropertiesFile* settings = nullptr;
    int* timeoutDetection = nullptr;     // the working copy of "TimeoutDetection"
    // False where the running executable cannot be replaced by its user (a program the
    // package manager installed): a new version is then only announced, once.
    bool canReplaceProgram = true;
    // Writes out (where needed) the updater to start for an update and returns it; a
    // file that does not exist means there is none.
    std::function<juce::File()> prepareUpdater;
    // Starts the updater for the named program file; true when it started.
    std::function<bool(const juce::File& updater, const juce::String& programName)> launchUpdater;
    UpdateDialogs* dialogs = nullptr;
    const unsigned char* publicKey = releasePublicKey;
    int downloadTimeoutMs = 30000;
};

// The settings key that remembers which version a not-replaceable program has announced.
inline constexpr const char* updateNoticeVersionKey = "Internal_UpdateNoticeVersion";

// The update check at start: 1 asks to check again, 0 to go on with the start, a negative
// answer to quit (the updater has taken over).
//
// Unlike the check's first form, nothing here ends the program but a started update: an
// unreachable server, a rejected download or a program still outdated after an update are
// reported and the start goes on; the update waits for the next start. A download is
// accepted only when its MD5 digest and its Ed25519 signature both match; it is never
// written as a program otherwise.
int checkForUpdate(UpdateSetup& setup);

// "http://host/update/checkVersion.php" and "http://host/update/download.php".
juce::String versionCheckUrl(const juce::String& host);
juce::String downloadUrl(const juce::String& host);

// The downloaded program's file in the program folder ("Polyglade_", with ".exe" on Windows).
inline constexpr const char* downloadedProgramName = "Polyglade_";
}
