#include "support/ScriptedHttpPeer.h"

namespace polyglade::test
{
namespace
{
// How long, in milliseconds, each wait on a socket lasts before the stopping flag is checked
// again.
constexpr int pollMs = 20;

// Collects decoded bytes and reads them as UTF-8 only at the end, so escaped bytes of one
// multi-byte character become one character; "a%20b" gives "a b". A percent sign without two hex
// digits after it is kept, and "+" stays a plus.
juce::String percentDecode(const juce::String& text)
{
    juce::MemoryOutputStream bytes;
    const auto raw = text.toStdString();
    for (size_t i = 0; i < raw.size(); ++i)
    {
        if (raw[i] == '%' && i + 2 < raw.size())
        {
            const auto hex = juce::String(raw.substr(i + 1, 2));
            if (hex.containsOnly("0123456789abcdefABCDEF"))
            {
                bytes.writeByte((char) hex.getHexValue32());
                i += 2;
                continue;
            }
        }
        bytes.writeByte(raw[i]);
    }
    return juce::String::fromUTF8((const char*) bytes.getData(), (int) bytes.getDataSize());
}
}

juce::String ReceivedRequest::parameter(const juce::String& name) const
{
    // The first pair whose name matches wins; a pair without "=" matches by its whole text and
    // gives an empty value.
    for (const auto& pair : juce::StringArray::fromTokens(query(), "&", ""))
        if (pair.upToFirstOccurrenceOf("=", false, false) == name)
            return percentDecode(pair.fromFirstOccurrenceOf("=", false, false));
    return {};
}

ScriptedAnswer ScriptedAnswer::text(const std::string& body, int status, const juce::String& contentType)
{
    ScriptedAnswer answer;
    answer.status = status;
    // Only 200, 404 and 500 get their usual reason phrase; any other status is sent with "Status".
    answer.reason = status == 200 ? "OK" : status == 404 ? "Not Found" : status == 500 ? "Internal Server Error" : "Status";
    answer.headers.set("Content-Type", contentType);
    answer.bodyParts = { body };
    return answer;
}

ScriptedAnswer ScriptedAnswer::redirect(const juce::String& location, int status)
{
    ScriptedAnswer answer = text("moved", status, "text/plain");
    answer.reason = "Found";
    answer.headers.set("Location", location);
    return answer;
}

ScriptedAnswer ScriptedAnswer::silence()
{
    ScriptedAnswer answer;
    answer.neverAnswer = true;
    return answer;
}

ScriptedHttpPeer::ScriptedHttpPeer()
{
    // Port 0 lets the system choose a free port, read back below; a failure throws, so no peer
    // exists without a listener.
    if (!listener.createListener(0, "127.0.0.1"))
        throw std::runtime_error("the scripted peer cannot listen on 127.0.0.1");
    boundPort = listener.getBoundPort();
    acceptThread = std::thread([this] { acceptLoop(); });
}

ScriptedHttpPeer::~ScriptedHttpPeer()
{
    stopping = true;
    // The accept thread is joined first so no connection thread is added afterwards; the rest are
    // swapped out under the lock and joined outside it, since a connection thread takes that same
    // lock in answerFor and would otherwise deadlock.
    acceptThread.join();
    std::vector<std::thread> threads;
    {
        const std::lock_guard<std::mutex> guard(lock);
        threads.swap(connectionThreads);
    }
    for (auto& thread : threads)
        thread.join();
    listener.close();
}

void ScriptedHttpPeer::route(const juce::String& pathPrefix, ScriptedAnswer answer)
{
    route(pathPrefix, [answer](const ReceivedRequest&) { return answer; });
}

void ScriptedHttpPeer::route(const juce::String& pathPrefix, Responder responder)
{
    const std::lock_guard<std::mutex> guard(lock);
    // Replacing in place keeps the route's rank in the first-match search; new prefixes go last,
    // so with "/a" added before "/ab" a request for "/abc" is answered by "/a".
    for (auto& existing : routes)
        if (existing.prefix == pathPrefix)
        {
            existing.responder = std::move(responder);
            return;
        }
    routes.push_back({ pathPrefix, std::move(responder) });
}

juce::String ScriptedHttpPeer::hostAndPort() const
{
    return "127.0.0.1:" + juce::String(boundPort);
}

juce::String ScriptedHttpPeer::url(const juce::String& pathAndQuery) const
{
    return "http://" + hostAndPort() + pathAndQuery;
}

std::vector<ReceivedRequest> ScriptedHttpPeer::requests() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return received;
}

std::vector<ReceivedRequest> ScriptedHttpPeer::requestsTo(const juce::String& pathPrefix) const
{
    std::vector<ReceivedRequest> matching;
    for (auto& request : requests())
        if (request.path().startsWith(pathPrefix))
            matching.push_back(request);
    return matching;
}

void ScriptedHttpPeer::clearRequests()
{
    const std::lock_guard<std::mutex> guard(lock);
    received.clear();
}

int ScriptedHttpPeer::closedPort()
{
    juce::StreamingSocket probe;
    probe.createListener(0, "127.0.0.1");
    const int port = probe.getBoundPort();
    probe.close();
    return port;
}

void ScriptedHttpPeer::acceptLoop()
{
    while (!stopping)
    {
        // The timed wait returns to the loop condition every pollMs, so stopping is noticed even
        // when no connection arrives.
        if (listener.waitUntilReady(true, pollMs) != 1)
            continue;
        std::unique_ptr<juce::StreamingSocket> connection(listener.waitForNextConnection());
        if (connection == nullptr)
            continue;
        // The new thread takes ownership of the raw socket and wraps it again; it is stored under
        // the lock the destructor uses to collect threads.
        auto* raw = connection.release();
        const std::lock_guard<std::mutex> guard(lock);
        connectionThreads.emplace_back([this, raw] { serveConnection(std::unique_ptr<juce::StreamingSocket>(raw)); });
    }
}

bool ScriptedHttpPeer::readRequest(juce::StreamingSocket& socket, std::string& pending, ReceivedRequest& request)
{
    for (;;)
    {
        // Bytes after a request's end stay in pending and start the next request on the same
        // connection.
        const auto end = pending.find("\r\n\r\n");
        if (end != std::string::npos)
        {
            const auto head = juce::String(pending.substr(0, end));
            pending.erase(0, end + 4);
            auto lines = juce::StringArray::fromLines(head);
            const auto requestLine = juce::StringArray::fromTokens(lines[0], " ", "");
            request.method = requestLine[0];
            request.target = requestLine[1];
            for (int i = 1; i < lines.size(); ++i)
                request.headers.set(lines[i].upToFirstOccurrenceOf(":", false, false).trim().toLowerCase(),
                                    lines[i].fromFirstOccurrenceOf(":", false, false).trim());
            // A body left unread would be taken for the next request on the connection.
            const auto length = (size_t) juce::jmax((juce::int64) 0, request.headers["content-length"].getLargeIntValue());
            // An interim 100 Continue goes out only when the client asked for it and the body is
            // not already fully buffered.
            if (request.headers["expect"].equalsIgnoreCase("100-continue") && pending.size() < length &&
                !writeAll(socket, "HTTP/1.1 100 Continue\r\n\r\n"))
                return false;
            // With Content-Length 5 and three body bytes buffered, reading goes on until at least
            // five are there; five become the body and any surplus stays in pending.
            while (pending.size() < length)
                if (!readMore(socket, pending))
                    return false;
            request.body = pending.substr(0, length);
            pending.erase(0, length);
            return true;
        }
        if (!readMore(socket, pending))
            return false;
    }
}

bool ScriptedHttpPeer::readMore(juce::StreamingSocket& socket, std::string& pending)
{
    for (;;)
    {
        if (stopping)
            return false;
        const int ready = socket.waitUntilReady(true, pollMs);
        if (ready < 0)
            return false;
        if (ready == 0)
            continue;
        char buffer[4096];
        const int got = socket.read(buffer, (int) sizeof(buffer), false);
        // Zero or fewer bytes after a ready signal means the client closed the connection or the
        // read failed.
        if (got <= 0)
            return false;
        pending.append(buffer, (size_t) got);
        return true;
    }
}

ScriptedAnswer ScriptedHttpPeer::answerFor(const ReceivedRequest& request)
{
    Responder responder;
    {
        const std::lock_guard<std::mutex> guard(lock);
        // Recorded before routing, so requests answered with 404 are listed too; the responder is
        // copied out and called after the lock is released, so it may itself call route or
        // requests.
        received.push_back(request);
        for (auto& candidate : routes)
            if (request.path().startsWith(candidate.prefix))
            {
                responder = candidate.responder;
                break;
            }
    }
    if (!responder)
        return ScriptedAnswer::text("no route", 404);
    return responder(request);
}

bool ScriptedHttpPeer::writeAll(juce::StreamingSocket& socket, const std::string& bytes)
{
    size_t written = 0;
    while (written < bytes.size())
    {
        const int sent = socket.write(bytes.data() + written, (int) (bytes.size() - written));
        if (sent <= 0)
        {
            // A full send buffer: wait until the client has read some, unless it is gone.
            if (stopping || socket.waitUntilReady(false, 5000) != 1)
                return false;
            continue;
        }
        written += (size_t) sent;
    }
    return true;
}

void ScriptedHttpPeer::serveConnection(std::unique_ptr<juce::StreamingSocket> socket)
{
    std::string pending;
    ReceivedRequest request;
    while (!stopping && readRequest(*socket, pending, request))
    {
        const auto started = std::chrono::steady_clock::now();
        const auto answer = answerFor(request);
        if (answer.neverAnswer)
        {
            // Hold the connection without a word until the client hangs up.
            char scratch[256];
            while (!stopping)
            {
                const int ready = socket->waitUntilReady(true, pollMs);
                // Incoming bytes are read and dropped; the loop ends when the client closes, on a
                // socket error, or when the peer stops.
                if (ready < 0 || (ready == 1 && socket->read(scratch, (int) sizeof(scratch), false) <= 0))
                    break;
            }
            return;
        }

        size_t length = 0;
        for (auto& part : answer.bodyParts)
            length += part.size();
        juce::String head;
        head << "HTTP/1.1 " << answer.status << " " << answer.reason << "\r\n";
        for (auto& key : answer.headers.getAllKeys())
            head << key << ": " << answer.headers[key] << "\r\n";
        // Content-Length is the sum of all body parts, written once even though the parts go out
        // separately.
        head << "Content-Length: " << (juce::int64) length << "\r\n\r\n";

        if (!writeAll(*socket, head.toStdString()))
            return;
        for (size_t i = 0; i < answer.bodyParts.size(); ++i)
        {
            if (i > 0)
                std::this_thread::sleep_for(answer.pauseBetweenParts);
            if (!writeAll(*socket, answer.bodyParts[i]))
                return;
        }
        // Measured from the answer lookup to the last byte written, so reading the request is left
        // out.
        answeringNanos += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count();
        // Cleared because readRequest only adds headers, so a header from this request would
        // otherwise stay on the next one.
        request = {};
    }
}
}
