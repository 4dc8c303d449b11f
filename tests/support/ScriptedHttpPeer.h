#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <juce_core/juce_core.h>

namespace polyglade::test
{
// One request as the peer received it.
struct ReceivedRequest
{
    juce::String method;
    juce::String target; // path and query, exactly as sent
    juce::StringPairArray headers; // names in lower case
    std::string body; // as many bytes as Content-Length says (none without it)
    juce::String path() const { return target.upToFirstOccurrenceOf("?", false, false); }
    juce::String query() const { return target.fromFirstOccurrenceOf("?", false, false); }
    // The value of a query parameter, percent-decoded as UTF-8 ("" when absent).
    juce::String parameter(const juce::String& name) const;
};

// What the peer does with a request.
struct ScriptedAnswer
{
    int status = 200;
    juce::String reason = "OK";
    juce::StringPairArray headers;
    // The body, written in these parts with a pause between them, so a client sees them
    // in separate reads.
    std::vector<std::string> bodyParts;
    std::chrono::milliseconds pauseBetweenParts { 40 };
    // Read the request and then say nothing until the client gives up or the peer stops.
    bool neverAnswer = false;

    static ScriptedAnswer text(const std::string& body, int status = 200, const juce::String& contentType = "text/plain; charset=utf-8");
    static ScriptedAnswer redirect(const juce::String& location, int status = 302);
    static ScriptedAnswer silence();
};

// A small HTTP/1.1 server on 127.0.0.1 that answers from a table of path prefixes and
// records every request. It runs in the test's own process (threads and JUCE sockets), so
// the same code serves the Linux and the Windows build.
class ScriptedHttpPeer
{
public:
    using Responder = std::function<ScriptedAnswer(const ReceivedRequest&)>;

    ScriptedHttpPeer();
    ~ScriptedHttpPeer();

    // The first route whose prefix starts the request's path answers; unknown paths get 404.
    // A route for a prefix that is already there replaces it.
    void route(const juce::String& pathPrefix, ScriptedAnswer answer);
    void route(const juce::String& pathPrefix, Responder responder);

    int port() const { return boundPort; }
    // "127.0.0.1:port", the form the program's host settings take.
    juce::String hostAndPort() const;
    juce::String url(const juce::String& pathAndQuery) const;

    std::vector<ReceivedRequest> requests() const;
    std::vector<ReceivedRequest> requestsTo(const juce::String& pathPrefix) const;
    void clearRequests();

    // Time the peer has spent answering, from a complete request to its last byte written
    // (silent answers not counted): what a measurement of the client leaves out.
    std::chrono::nanoseconds answeringTime() const { return std::chrono::nanoseconds(answeringNanos.load()); }

    // A port on 127.0.0.1 on which nothing listens (bound once, then released).
    static int closedPort();

private:
    struct Route
    {
        juce::String prefix;
        Responder responder;
    };

    void acceptLoop();
    void serveConnection(std::unique_ptr<juce::StreamingSocket> socket);
    bool readRequest(juce::StreamingSocket& socket, std::string& pending, ReceivedRequest& request);
    // Appends what the client sends next; false once it is gone or the peer stops.
    bool readMore(juce::StreamingSocket& socket, std::string& pending);
    ScriptedAnswer answerFor(const ReceivedRequest& request);
    bool writeAll(juce::StreamingSocket& socket, const std::string& bytes);

    juce::StreamingSocket listener;
    int boundPort = 0;
    std::atomic<bool> stopping { false };
    std::atomic<std::int64_t> answeringNanos { 0 };
    std::thread acceptThread;

    mutable std::mutex lock;
    std::vector<Route> routes;
    std::vector<ReceivedRequest> received;
    std::vector<std::thread> connectionThreads;
};
}
