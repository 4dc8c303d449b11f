/*
 * Tests the libcurl fetcher against a local scripted HTTP peer. Each fixture test routes paths on
 * the peer to scripted answers and fetches through one CCurlLibrary. It then checks the returned
 * text, the FetchStatus, and the requests the peer recorded. The remaining tests cover cancelling
 * from another thread, interrupting a transfer, two threads sharing one object, a library path
 * that cannot load, and the UTF-8 body decoder called directly.
 */
#include "app/LibraryLoader.h"
#include "support/ScriptedHttpPeer.h"
#include "support/TestCurl.h"
#include "translation/CCurlLibrary.h"
#include <gtest/gtest.h>
#include <future>

using namespace polyglade;
using polyglade::test::ScriptedAnswer;
using polyglade::test::ScriptedHttpPeer;
using Clock = std::chrono::steady_clock;

namespace
{
class CurlTransport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before its body runs, so every test body can use curl
        // without a null check; the message lists each path that was tried.
        curl = polyglade::test::makeTestCurl();
        ASSERT_NE(curl, nullptr) << "libcurl could not be loaded from " << polyglade::test::testCurlCandidates().joinIntoString(", ");
    }

    // Every fixture fetch sends the same referer, which the first test expects back unchanged in
    // the referer header; status is an out-parameter the caller seeds beforehand.
    juce::String fetch(const juce::String& pathAndQuery, FetchStatus& status)
    {
        return curl->fetchUrl(peer.url(pathAndQuery), "http://127.0.0.1:8765/", status);
    }

    ScriptedHttpPeer peer;
    std::unique_ptr<CCurlLibrary> curl;
};
}

TEST_F(CurlTransport, ReturnsTheBodyAndSendsTheUserAgentAndTheReferer)
{
    peer.route("/hello", ScriptedAnswer::text("hello there"));
    // Seeding status with noHandle, a value the call must replace, shows that fetchUrl really
    // writes ok and does not just leave the variable untouched.
    FetchStatus status = FetchStatus::noHandle;
    EXPECT_EQ(fetch("/hello?x=1", status), "hello there");
    EXPECT_EQ(status, FetchStatus::ok);

    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/hello?x=1");
    EXPECT_EQ(requests[0].headers["user-agent"], "polyglade-translator/1.1");
    EXPECT_EQ(requests[0].headers["referer"], "http://127.0.0.1:8765/");
}

TEST_F(CurlTransport, FollowsRedirectsToTheFinalBody)
{
    // A relative redirect, then an absolute one: three recorded requests show that each hop went
    // to the peer, and the text returned is the body of the last hop.
    peer.route("/first", ScriptedAnswer::redirect("/second", 301));
    peer.route("/second", ScriptedAnswer::redirect(peer.url("/final"), 302));
    peer.route("/final", ScriptedAnswer::text("arrived"));
    FetchStatus status = FetchStatus::noHandle;
    EXPECT_EQ(fetch("/first", status), "arrived");
    EXPECT_EQ(status, FetchStatus::ok);
    EXPECT_EQ(peer.requests().size(), 3u);
}

TEST_F(CurlTransport, AnErrorPageIsABodyLikeAnyOther)
{
    // A 500 answer still gives ok: the status only tells whether the transfer completed, and an
    // HTML error page comes back verbatim as text.
    peer.route("/broken", ScriptedAnswer::text("<html><body>Internal error</body></html>", 500, "text/html"));
    FetchStatus status = FetchStatus::noHandle;
    EXPECT_EQ(fetch("/broken", status), "<html><body>Internal error</body></html>");
    EXPECT_EQ(status, FetchStatus::ok);
}

TEST_F(CurlTransport, AClosedPortIsATransferFailure)
{
    FetchStatus status = FetchStatus::ok;
    // A port with no listener makes the connection fail, so the status turns from the seeded ok to
    // transferFailed and no body text is returned.
    const auto body = curl->fetchUrl("http://127.0.0.1:" + juce::String(ScriptedHttpPeer::closedPort()) + "/x", "", status);
    EXPECT_EQ(status, FetchStatus::transferFailed);
    EXPECT_TRUE(body.isEmpty());
}

TEST_F(CurlTransport, TextEndsAtTheFirstZeroByte)
{
    // The explicit length 12 (6 + 1 + 5) makes the embedded zero byte reach the peer; the fetched
    // text stops at that byte, leaving "before".
    peer.route("/zero", ScriptedAnswer::text(std::string("before\0after", 12)));
    FetchStatus status = FetchStatus::noHandle;
    EXPECT_EQ(fetch("/zero", status), "before");
    EXPECT_EQ(status, FetchStatus::ok);
}

TEST_F(CurlTransport, AnEmptyBodyGivesEmptyText)
{
    peer.route("/empty", ScriptedAnswer::text(""));
    FetchStatus status = FetchStatus::noHandle;
    EXPECT_TRUE(fetch("/empty", status).isEmpty());
    EXPECT_EQ(status, FetchStatus::ok);
}

TEST_F(CurlTransport, CharactersSplitAcrossWritesComeOutWhole)
{
    // "Grüße € 𝄞" with every multi-byte character cut between two writes.
    ScriptedAnswer answer;
    // Each part ends inside a character: ü (C3 BC), ß (C3 9F), € (E2 82 AC) and 𝄞 (F0 9D 84 9E)
    // are each split. The 30 ms pause makes separate writes likely, so incomplete bytes must be
    // carried over to the next write rather than decoded on their own.
    answer.bodyParts = { "Gr\xC3", "\xBC\xC3", "\x9F" "e \xE2\x82", "\xAC \xF0\x9D", "\x84\x9E" };
    answer.pauseBetweenParts = std::chrono::milliseconds(30);
    peer.route("/split", answer);
    FetchStatus status = FetchStatus::noHandle;
    EXPECT_EQ(fetch("/split", status), juce::String::fromUTF8("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9D\x84\x9E"));
    EXPECT_EQ(status, FetchStatus::ok);
}

TEST_F(CurlTransport, TheHandleServesOneTransferAfterAnother)
{
    // The long body comes first, then the short one: a reused buffer that was not cleared would
    // leave the tail of the first answer in the second.
    peer.route("/long", ScriptedAnswer::text("a rather long first answer"));
    peer.route("/short", ScriptedAnswer::text("short"));
    FetchStatus status = FetchStatus::noHandle;
    EXPECT_EQ(fetch("/long", status), "a rather long first answer");
    EXPECT_EQ(fetch("/short", status), "short");
    EXPECT_EQ(status, FetchStatus::ok);
    // A failure in between leaves nothing of the earlier body behind.
    EXPECT_TRUE(curl->fetchUrl("http://127.0.0.1:" + juce::String(ScriptedHttpPeer::closedPort()) + "/", "", status).isEmpty());
    EXPECT_EQ(status, FetchStatus::transferFailed);
    EXPECT_EQ(fetch("/short", status), "short");
}

TEST_F(CurlTransport, ASilentServerIsCutOffByTheTransferLimit)
{
    peer.route("/silent", ScriptedAnswer::silence());
    // The peer accepts the request but never answers, so only a limit set here can end the call;
    // the 5 s bound leaves room for slow machines.
    curl->setTimeLimits(std::chrono::milliseconds(1000), std::chrono::milliseconds(400));
    const auto start = Clock::now();
    FetchStatus status = FetchStatus::ok;
    EXPECT_TRUE(fetch("/silent", status).isEmpty());
    EXPECT_EQ(status, FetchStatus::transferFailed);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

TEST_F(CurlTransport, ACancelledTransferEndsAsAFailure)
{
    peer.route("/silent", ScriptedAnswer::silence());
    std::atomic<bool> cancel { false };
    // The fetch runs on its own thread, so this thread can raise the cancel flag while the
    // transfer is waiting on the silent peer.
    auto pending = std::async(std::launch::async, [&] {
        FetchStatus status = FetchStatus::ok;
        const auto body = curl->fetchUrl(peer.url("/silent"), "", status, &cancel);
        return std::make_pair(status, body);
    });
    // Wait until the request has reached the peer, then give up on it.
    for (int i = 0; i < 200 && peer.requests().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(peer.requests().empty());
    // Raising the flag alone must end the transfer; the 5 s wait bounds how long the flag may take
    // to be noticed.
    cancel = true;
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const auto [status, body] = pending.get();
    EXPECT_EQ(status, FetchStatus::transferFailed);
    EXPECT_TRUE(body.isEmpty());

    // A transfer started under a raised flag does not reach the network at all.
    peer.clearRequests();
    FetchStatus again = FetchStatus::ok;
    curl->fetchUrl(peer.url("/silent"), "", again, &cancel);
    EXPECT_EQ(again, FetchStatus::transferFailed);
    EXPECT_TRUE(peer.requests().empty());
}

TEST_F(CurlTransport, AnInterruptedTransferEndsAndTheHandleStaysUsable)
{
    peer.route("/silent", ScriptedAnswer::silence());
    peer.route("/after", ScriptedAnswer::text("still working"));
    FetchStatus status = FetchStatus::noHandle;
    EXPECT_EQ(fetch("/after", status), "still working"); // leaves a cached connection behind

    std::atomic<bool> cancel { false };
    auto pending = std::async(std::launch::async, [&] {
        FetchStatus result = FetchStatus::ok;
        curl->fetchUrl(peer.url("/silent"), "", result, &cancel);
        return result;
    });
    for (int i = 0; i < 200 && peer.requestsTo("/silent").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(peer.requestsTo("/silent").size(), 1u);
    cancel = true;
    // Here interruptTransfer is called as well as the flag being raised. Afterwards the peer must
    // still have seen one /silent request only, and the next fetch must succeed on the same
    // object.
    curl->interruptTransfer();
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(pending.get(), FetchStatus::transferFailed);
    EXPECT_EQ(peer.requestsTo("/silent").size(), 1u) << "the cancelled request must not be sent again";

    EXPECT_EQ(fetch("/after", status), "still working");
    EXPECT_EQ(status, FetchStatus::ok);
}

TEST_F(CurlTransport, TwoCallersAreServedOneAfterTheOther)
{
    // 100000-byte bodies keep each transfer long enough for the two threads to overlap; each
    // thread's last text must be entirely its own letter, so bodies never mix.
    peer.route("/a", ScriptedAnswer::text(std::string(100000, 'a')));
    peer.route("/b", ScriptedAnswer::text(std::string(100000, 'b')));
    auto first = std::async(std::launch::async, [&] {
        FetchStatus status = FetchStatus::noHandle;
        juce::String last;
        for (int i = 0; i < 10; ++i)
            last = fetch("/a", status);
        return last;
    });
    FetchStatus status = FetchStatus::noHandle;
    juce::String last;
    for (int i = 0; i < 10; ++i)
        last = fetch("/b", status);
    EXPECT_EQ(last, juce::String::repeatedString("b", 100000));
    EXPECT_EQ(first.get(), juce::String::repeatedString("a", 100000));
}

// Builds CCurlLibrary from one path that cannot exist. The reporter lambda captures `reported` by
// reference, so it is installed only around construction and reset to nullptr before the array
// goes out of scope.
TEST(CurlLibraryStart, AMissingLibraryIsReportedAndEveryFetchHasNoHandle)
{
    juce::StringArray reported;
    setLibraryFailureReporter([&](const juce::String& message) { reported.add(message); });
    bool initFailed = false;
    CCurlLibrary curl({ "/nonexistent/folder/libcurl-none.so" }, initFailed);
    setLibraryFailureReporter(nullptr);

    EXPECT_TRUE(initFailed);
    EXPECT_FALSE(curl.hasHandle());
    ASSERT_EQ(reported.size(), 1);
    // The message begins with the failing path followed by a blank.
    EXPECT_TRUE(reported[0].startsWith("/nonexistent/folder/libcurl-none.so "));

    ScriptedHttpPeer peer;
    peer.route("/", ScriptedAnswer::text("should not be asked"));
    FetchStatus status = FetchStatus::ok;
    // The route exists but must never be hit: an empty request list shows that a fetch without a
    // handle does not reach the network.
    EXPECT_TRUE(curl.fetchUrl(peer.url("/x"), "", status).isEmpty());
    EXPECT_EQ(status, FetchStatus::noHandle);
    EXPECT_TRUE(peer.requests().empty());
}

// Calls decodeUtf8Body directly on raw bytes. Each stray byte or cut sequence becomes U+FFFD (EF
// BF BD in UTF-8); the overlong C0 AF yields two replacements, one per byte.
TEST(CurlBodyDecoding, StrayBytesBecomeReplacementCharacters)
{
    struct Case
    {
        std::string bytes;
        const char* expectedUtf8;
    };
    const Case cases[] = {
        { "plain", "plain" },
        { "caf\xE9 ok", "caf\xEF\xBF\xBD ok" },               // Latin-1 byte
        { "a\xC3", "a\xEF\xBF\xBD" },                          // cut sequence at the end
        { "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD" },            // overlong form
        { "\xE2\x82\xAC\xFF", "\xE2\x82\xAC\xEF\xBF\xBD" },    // good, then a byte that never occurs
        { std::string("x\0\xFF", 3), "x" },                    // the zero byte ends the text first
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeUtf8Body(c.bytes.data(), c.bytes.size()), juce::String::fromUTF8(c.expectedUtf8)) << c.bytes;
}
