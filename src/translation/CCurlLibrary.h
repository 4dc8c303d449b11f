#pragma once
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>
#include "translation/CurlPlatform.h"
#include <juce_core/juce_core.h>

namespace polyglade
{
// The outcome of one fetch.
enum class FetchStatus : int
{
    ok = 0,             // the transfer completed (whatever HTTP status the server gave)
    transferFailed = 1, // name resolution, connection, transfer, time limit or cancellation
    noHandle = 2        // libcurl is absent or could not make its handle
};

// libcurl, loaded at run time, with one easy handle that is reused for every transfer.
//
// Ownership and threads: the central component owns the one instance. The update check
// uses it on the message thread during start-up, before any capture can begin; after
// that the translation workflow uses it from its worker thread. A lock makes sure the
// handle and the response buffer never serve two transfers at once: a second caller
// waits. Whoever deletes the object must first make sure no transfer is running (the
// workflow's abandon() does that for its worker).
class CCurlLibrary
{
public:
    // Where the library is looked for on this platform (see curlplatform::libraryCandidates).
    static juce::StringArray libraryCandidates(const juce::File& programFolder);

    // Loads the library by the loading rule (a missing library is reported to the user),
    // binds the four functions and makes the easy handle. initFailed is set exactly when
    // there is no handle afterwards; a missing library counts as a failed start.
    CCurlLibrary(const juce::StringArray& candidates, bool& initFailed);
    ~CCurlLibrary();

    // A plain GET. The body comes back decoded as UTF-8 up to its first zero byte, and only
    // when the status is ok. HTTP error pages are bodies like any other.
    // Once `cancel` (optional) is true, the transfer ends with transferFailed: at libcurl's
    // next progress report (within a second), or at once after interruptTransfer() where the
    // system wakes a waiting socket on shutdown (Linux does; Wine does not).
    juce::String fetchUrl(const juce::String& url, const juce::String& referer, FetchStatus& status,
                          const std::atomic<bool>* cancel = nullptr);

    // From another thread, after raising the running transfer's cancel flag: shuts the
    // handle's connections down, which wakes the transfer at once. Its connections are
    // made anew by the next transfer.
    void interruptTransfer();

    // A dead or stalled server must not hold a request for ever. Tests shorten these.
    void setTimeLimits(std::chrono::milliseconds connectLimit, std::chrono::milliseconds transferLimit);

    bool hasHandle() const { return easyHandle != nullptr; }

    static constexpr const char* userAgent = "polyglade-translator/1.1";
    static constexpr std::chrono::milliseconds defaultConnectLimit { 10000 };
    static constexpr std::chrono::milliseconds defaultTransferLimit { 30000 };
    // A body larger than this is not an answer of the services; the transfer is ended.
    static constexpr size_t maximumBodySize = 32 * 1024 * 1024;

private:
    using InitFunction = void* (*)();
    using SetOptionFunction = int (*)(void*, int, ...);
    using PerformFunction = int (*)(void*);
    using CleanupFunction = void (*)(void*);

    static size_t writeCallback(char* data, size_t size, size_t count, void* userData);
    static int progressCallback(void* userData, std::int64_t, std::int64_t, std::int64_t, std::int64_t);
    static int socketOpenedCallback(void* userData, curlplatform::NativeSocket socket, int purpose);
    static int socketClosingCallback(void* userData, curlplatform::NativeSocket socket);

    void* module = nullptr;
    InitFunction easyInit = nullptr;
    SetOptionFunction easySetOption = nullptr;
    PerformFunction easyPerform = nullptr;
    CleanupFunction easyCleanup = nullptr;
    void* easyHandle = nullptr;
    bool socketsStarted = false;

    std::mutex transferLock;
    char errorText[256] = {};
    std::string response;
    const std::atomic<bool>* currentCancel = nullptr;
    // The sockets libcurl holds open for this handle (in use or cached).
    std::mutex socketLock;
    std::vector<curlplatform::NativeSocket> openSockets;
    long connectLimitMs = (long) defaultConnectLimit.count();
    long transferLimitMs = (long) defaultTransferLimit.count();

    JUCE_DECLARE_NON_COPYABLE(CCurlLibrary)
};

// UTF-8 bytes to text, ending at the first zero byte. Bytes that are not valid UTF-8 come
// out as U+FFFD instead of disturbing the rest of the text.
juce::String decodeUtf8Body(const char* data, size_t size);
}
