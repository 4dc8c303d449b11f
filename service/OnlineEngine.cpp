/*
 * Holds the HTTP side shared by the online engines. create() picks the engine class from the
 * settings. post() sends one POST through a per-thread libcurl handle and gathers at most 1 MiB of
 * answer. failure() turns a failed reply into the service's status and a one-line message for the
 * user. Engines build their request, call post(), and call failure() for anything they cannot read
 * as a translation.
 */
#include "OnlineEngine.h"

#include "DeepLEngine.h"
#include "LibreTranslateEngine.h"
#include "OnlineEngineSettings.h"
#include "Utf8.h"

#include <curl/curl.h>

#include <mutex>

namespace polyglade
{
namespace
{
// This caps a reply body. Past it, collect() aborts the transfer, so the request ends as a
// transport error with status 0 instead of growing without bound.
constexpr size_t maxReplyBytes = 1024 * 1024;

struct EasyHandle
{
    CURL* handle = curl_easy_init();
    ~EasyHandle()
    {
        if (handle != nullptr)
            curl_easy_cleanup(handle);
    }
};

size_t collect(char* data, size_t size, size_t count, void* user)
{
    auto* body = static_cast<std::string*>(user);
    const size_t bytes = size * count;
    // Returning fewer bytes than offered makes libcurl stop the transfer with a write error, which
    // post() reports as no answer.
    if (body->size() + bytes > maxReplyBytes)
        return 0; // ends the transfer
    body->append(data, bytes);
    return bytes;
}

// A server's own words, fit for a bubble: valid UTF-8, one line, not too long.
std::string plainMessage(std::string_view message)
{
    std::string text(message.substr(0, 300));
    // Cutting at 300 bytes can split a multi-byte character; dropping trailing bytes until the
    // text is valid again removes the partial sequence.
    while (!text.empty() && !isValidUtf8(text))
        text.pop_back();
    // Line breaks, tabs and other control bytes become spaces, keeping the message on one line.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < ' ')
            c = ' ';
    return text;
}
}

std::unique_ptr<OnlineEngine> OnlineEngine::create(const OnlineEngineSettings& settings)
{
    static std::once_flag curlReady;
    // curl_global_init must run once before any handle is used, and call_once keeps it to one run
    // even when engines are created concurrently.
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (settings.engine == "libretranslate")
        return std::make_unique<LibreTranslateEngine>(settings.address, settings.key, settings.timeout);
    if (settings.engine == "deepl")
        return std::make_unique<DeepLEngine>(settings.address, settings.key, settings.timeout);
    // Any other engine name yields nullptr; parse() already refuses names other than these two.
    return nullptr;
}

OnlineEngine::Reply OnlineEngine::post(const std::string& url, const std::vector<std::string>& headers,
                                       const std::string& body, const std::string& contentType,
                                       std::chrono::milliseconds timeout)
{
    // One handle per worker thread keeps the connection to the server open between requests.
    thread_local EasyHandle easy;
    Reply reply;
    CURL* curl = easy.handle;
    if (curl == nullptr)
    {
        reply.error = "no HTTP client";
        return reply;
    }
    // The reset clears every option left by this thread's previous request, while the handle keeps
    // its open connections.
    curl_easy_reset(curl);
    curl_slist* list = curl_slist_append(nullptr, ("Content-Type: " + contentType).c_str());
    for (const auto& header : headers)
        list = curl_slist_append(list, header.c_str());
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    // libcurl does not copy POSTFIELDS, so body must stay alive until curl_easy_perform returns;
    // here it is the caller's reference.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
    // With NOSIGNAL, libcurl does not use signals for its timeouts, which several worker threads
    // running transfers at once require.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "polyglade-service");
    const CURLcode result = curl_easy_perform(curl);
    // The header list is freed only after the transfer, because libcurl reads it during
    // curl_easy_perform.
    curl_slist_free_all(list);
    if (result == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    else
    {
        reply.status = 0;
        reply.timedOut = result == CURLE_OPERATION_TIMEDOUT;
        reply.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(result);
    }
    return reply;
}

OnlineEngine::Result OnlineEngine::failure(const Reply& reply, std::string_view serverMessage) const
{
    const std::string who = "The online engine (" + name() + ")";
    Result result;
    result.status = 502;
    // Status 0 means no HTTP answer: a timeout gives 504, and any other transport error gives 502
    // with libcurl's reason.
    if (reply.status == 0 && reply.timedOut)
    {
        result.status = 504;
        result.details = who + " did not answer in time. Please try again.";
    }
    else if (reply.status == 0)
        result.details = who + " could not be reached: " + plainMessage(reply.error);
    else if (reply.status == 401 || reply.status == 403)
        result.details = who + " refused the key. Check the key in the settings file.";
    else if (reply.status == 429 || reply.status == 456)
        result.details = who + " has had too many requests or its quota is used up. Please try again later.";
    else if (!serverMessage.empty())
        result.details = who + " answered with an error: " + plainMessage(serverMessage);
    else if (reply.status == 200)
        result.details = who + " gave an answer this program does not understand.";
    else
        result.details = who + " answered with HTTP status " + std::to_string(reply.status) + ".";
    // Every path leaves text empty, so callers can tell a failure from a translation by the
    // missing text alone.
    return result;
}
}
