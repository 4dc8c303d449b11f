/*
 * Wraps a libcurl loaded at run time, with one easy handle that is reused. fetchUrl sets every
 * option anew under transferLock, points libcurl's callbacks at this object and collects the body
 * in response. A transfer is cancelled through progressCallback, which reads the caller's flag, or
 * through interruptTransfer, which shuts down the sockets that the open and close callbacks track
 * under socketLock.
 */
#include "translation/CCurlLibrary.h"
#include "app/LibraryLoader.h"
#include "translation/CurlPlatform.h"
#include <algorithm>
#include <cstring>

namespace polyglade
{
namespace
{
// libcurl's option numbers (long options below 10000, pointers from 10000, functions from
// 20000); they are part of its stable interface.
enum CurlOption : int
{
    optWriteData = 10001,
    optUrl = 10002,
    optErrorBuffer = 10010,
    optReferer = 10016,
    optUserAgent = 10018,
    optWriteFunction = 20011,
    optHeader = 42,
    optNoProgress = 43,
    optFollowLocation = 52,
    optNoSignal = 99,
    optTimeoutMs = 155,
    optConnectTimeoutMs = 156,
    optXferInfoData = 10057,
    optXferInfoFunction = 20219,
    optSockOptFunction = 20148,
    optSockOptData = 10149,
    optCloseSocketFunction = 20208,
    optCloseSocketData = 10209,
};

// Return values of the socket-options callback: 0 keeps the socket, and 1 makes libcurl drop it.
constexpr int socketOptionsOk = 0;
constexpr int socketOptionsError = 1;
}

juce::StringArray CCurlLibrary::libraryCandidates(const juce::File& programFolder)
{
    return curlplatform::libraryCandidates(programFolder);
}

CCurlLibrary::CCurlLibrary(const juce::StringArray& candidates, bool& initFailed)
{
    module = loadLibraryByRule(candidates);
    easyInit = bindFunctionAs<InitFunction>(module, "curl_easy_init");
    easySetOption = bindFunctionAs<SetOptionFunction>(module, "curl_easy_setopt");
    easyPerform = bindFunctionAs<PerformFunction>(module, "curl_easy_perform");
    easyCleanup = bindFunctionAs<CleanupFunction>(module, "curl_easy_cleanup");
    socketsStarted = curlplatform::startSockets();

    // Without all four functions the library is as good as absent: no handle, so every
    // fetch answers noHandle and nothing unbound is ever called.
    if (easyInit != nullptr && easySetOption != nullptr && easyPerform != nullptr && easyCleanup != nullptr)
        easyHandle = easyInit();
    initFailed = easyHandle == nullptr;
}

CCurlLibrary::~CCurlLibrary()
{
    // Takes transferLock so that a transfer running on another thread finishes before the handle
    // is cleaned up; the library is freed last, after none of its functions is called again.
    const std::lock_guard<std::mutex> guard(transferLock);
    if (easyHandle != nullptr)
        easyCleanup(easyHandle);
    if (socketsStarted)
        curlplatform::stopSockets();
    response.clear();
    response.shrink_to_fit();
    freeLibrary(module);
}

void CCurlLibrary::setTimeLimits(std::chrono::milliseconds connectLimit, std::chrono::milliseconds transferLimit)
{
    const std::lock_guard<std::mutex> guard(transferLock);
    // Used from the next fetchUrl on; a running transfer keeps its limits, because this call waits
    // on transferLock.
    connectLimitMs = (long) connectLimit.count();
    transferLimitMs = (long) transferLimit.count();
}

size_t CCurlLibrary::writeCallback(char* data, size_t size, size_t count, void* userData)
{
    // Returning fewer bytes than offered makes libcurl end with a write error, which becomes
    // transferFailed. Example: with 10 bytes below maximumBodySize already held, a 16-byte chunk
    // returns 0.
    const auto bytes = size * count;
    if (auto* buffer = static_cast<std::string*>(userData))
    {
        if (buffer->size() + bytes > maximumBodySize)
            return 0;
        buffer->append(data, bytes);
    }
    return bytes;
}

int CCurlLibrary::progressCallback(void* userData, std::int64_t, std::int64_t, std::int64_t, std::int64_t)
{
    const auto* self = static_cast<const CCurlLibrary*>(userData);
    // A non-zero return makes libcurl abort the transfer, which fetchUrl reports as
    // transferFailed.
    return (self->currentCancel != nullptr && self->currentCancel->load()) ? 1 : 0;
}

int CCurlLibrary::socketOpenedCallback(void* userData, curlplatform::NativeSocket socket, int)
{
    auto* self = static_cast<CCurlLibrary*>(userData);
    const std::lock_guard<std::mutex> guard(self->socketLock);
    // Checked under socketLock, so a socket opened after the cancel is refused instead of escaping
    // interruptTransfer's list.
    if (self->currentCancel != nullptr && self->currentCancel->load())
        return socketOptionsError; // libcurl closes the socket itself
    self->openSockets.push_back(socket);
    return socketOptionsOk;
}

int CCurlLibrary::socketClosingCallback(void* userData, curlplatform::NativeSocket socket)
{
    auto* self = static_cast<CCurlLibrary*>(userData);
    const std::lock_guard<std::mutex> guard(self->socketLock);
    // Forgotten and closed under the lock, so interruptTransfer never touches a number
    // that the system may already have given to another socket.
    auto& open = self->openSockets;
    open.erase(std::remove(open.begin(), open.end(), socket), open.end());
    return curlplatform::closeSocket(socket);
}

void CCurlLibrary::interruptTransfer()
{
    // Sockets are only shut down, never closed. They stay libcurl's to close, and
    // socketClosingCallback removes each one from the list.
    const std::lock_guard<std::mutex> guard(socketLock);
    for (const auto socket : openSockets)
        curlplatform::shutdownSocket(socket);
}

juce::String CCurlLibrary::fetchUrl(const juce::String& url, const juce::String& referer, FetchStatus& status,
                                    const std::atomic<bool>* cancel)
{
    if (easyHandle == nullptr)
    {
        status = FetchStatus::noHandle;
        return {};
    }

    const std::lock_guard<std::mutex> guard(transferLock);
    if (cancel != nullptr && cancel->load())
    {
        status = FetchStatus::transferFailed;
        return {};
    }

    // Swapping with an empty string releases the previous body's memory, not just its length.
    std::string().swap(response);
    {
        const std::lock_guard<std::mutex> socketGuard(socketLock);
        currentCancel = cancel;
    }

    // Every URL the program builds is ASCII; the 8-bit form is the same text.
    const std::string urlBytes = url.toStdString();
    const std::string refererBytes = referer.toStdString();

    // Every option is set on each call because the handle is reused, so each transfer gets the
    // current time limits and this call's URL, referer and callbacks.
    easySetOption(easyHandle, optErrorBuffer, errorText);
    easySetOption(easyHandle, optUrl, urlBytes.c_str());
    easySetOption(easyHandle, optHeader, 0L);
    easySetOption(easyHandle, optFollowLocation, 1L);
    easySetOption(easyHandle, optWriteFunction, &CCurlLibrary::writeCallback);
    easySetOption(easyHandle, optWriteData, static_cast<void*>(&response));
    easySetOption(easyHandle, optReferer, refererBytes.c_str());
    easySetOption(easyHandle, optUserAgent, userAgent);
    // The transfer runs on a worker thread: no signals for time-outs, bounded waits, and a
    // progress callback through which the workflow can abandon the transfer.
    easySetOption(easyHandle, optNoSignal, 1L);
    easySetOption(easyHandle, optConnectTimeoutMs, connectLimitMs);
    easySetOption(easyHandle, optTimeoutMs, transferLimitMs);
    easySetOption(easyHandle, optXferInfoFunction, &CCurlLibrary::progressCallback);
    easySetOption(easyHandle, optXferInfoData, static_cast<void*>(this));
    // 0 turns progress reports on; without it progressCallback is never called.
    easySetOption(easyHandle, optNoProgress, 0L);
    easySetOption(easyHandle, optSockOptFunction, &CCurlLibrary::socketOpenedCallback);
    easySetOption(easyHandle, optSockOptData, static_cast<void*>(this));
    easySetOption(easyHandle, optCloseSocketFunction, &CCurlLibrary::socketClosingCallback);
    easySetOption(easyHandle, optCloseSocketData, static_cast<void*>(this));

    const int result = easyPerform(easyHandle);
    {
        const std::lock_guard<std::mutex> socketGuard(socketLock);
        // Cleared after the transfer so that no later callback reads the caller's flag, which need
        // not outlive this call.
        currentCancel = nullptr;
    }

    // Any libcurl error becomes transferFailed with an empty result, including a time-out, a body
    // refused past maximumBodySize and an abort from progressCallback.
    if (result != 0)
    {
        status = FetchStatus::transferFailed;
        return {};
    }
    status = FetchStatus::ok;
    return decodeUtf8Body(response.data(), response.size());
}

juce::String decodeUtf8Body(const char* data, size_t size)
{
    // Only the bytes before the first zero count: bytes 61 62 00 63 decode as "ab".
    if (const void* zero = std::memchr(data, 0, size))
        size = (size_t) (static_cast<const char*>(zero) - data);
    if (size == 0)
        return {};
    // One pass keeps every well-formed sequence and replaces each stray byte (also
    // overlong forms and encoded surrogates, which JUCE itself would let through).
    std::string clean;
    clean.reserve(size);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    static constexpr uint32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
    size_t i = 0;
    while (i < size)
    {
        const unsigned char lead = bytes[i];
        // The lead byte decides the length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3
        // and 11110xxx gives 4. Continuation bytes and F8..FF give 0, which counts as malformed.
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        bool wellFormed = length != 0 && i + length <= size;
        if (wellFormed && length > 1)
        {
            // Keeps the lead's payload bits: length 2 keeps 5 bits (0x7F >> 2 = 0x1F), length 3
            // keeps 4 and length 4 keeps 3.
            uint32_t value = lead & (0x7Fu >> length);
            for (size_t k = 1; k < length && wellFormed; ++k)
            {
                wellFormed = (bytes[i + k] & 0xC0) == 0x80;
                value = (value << 6) | (bytes[i + k] & 0x3Fu);
            }
            // Rejects overlong forms by the smallest value each length may hold, values past
            // U+10FFFF, and surrogates. Example: C0 80 decodes to 0, which is below 0x80, so it is
            // malformed.
            wellFormed = wellFormed && value >= smallest[length] && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
        }
        if (wellFormed)
        {
            clean.append(data + i, length);
            i += length;
        }
        else
        {
            clean.append("\xEF\xBF\xBD");
            // Only the lead byte is replaced and skipped; the bytes after it are read again as
            // possible leads, so C3 41 gives U+FFFD and then "A".
            ++i;
        }
    }
    return juce::String::fromUTF8(clean.data(), (int) clean.size());
}
}
