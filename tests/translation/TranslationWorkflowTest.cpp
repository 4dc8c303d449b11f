/*
 * Drives TranslationWorkflow end to end against a scripted local HTTP peer that stands in for the
 * detection, translation and dictionary services. Each test configures FakeTranslationHost
 * (languages, options, selection) and the fixture's answer tables, then calls translate(). That
 * helper starts the workflow, which does its requests on a worker and posts its finishing to the
 * host, and then runs that posted task as the message thread would. The test then inspects the
 * requests the peer received and what the host recorded: bubbles, clipboard writes and restores,
 * pastes, cursor and capture resets. The last two tests instead stop at the posting step to check
 * abandoning.
 */
#include "support/FakeTranslationHost.h"
#include "support/ScriptedHttpPeer.h"
#include "support/TestCurl.h"
#include "translation/TranslationWorkflow.h"
#include <gtest/gtest.h>
#include <map>

using namespace polyglade;
using polyglade::test::FakeTranslationHost;
using polyglade::test::ReceivedRequest;
using polyglade::test::ScriptedAnswer;
using polyglade::test::ScriptedHttpPeer;
using Host = FakeTranslationHost;

namespace
{
// Builds strings from UTF-8 bytes so that non-ASCII cases do not depend on how the compiler stores
// narrow literals.
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

// Backslashes are escaped first; doing it later would double the backslashes added for quotes and
// line feeds. For example, a"b becomes a\"b.
std::string jsonString(const juce::String& text)
{
    return text.replace("\\", "\\\\").replace("\"", "\\\"").replace("\n", "\\n").toStdString();
}

// Builds a detection answer in which only the language code and the reliability vary; the
// confidence is fixed.
std::string detectionJson(const juce::String& code, bool reliable)
{
    return "{\"responseData\":{\"language\":\"" + code.toStdString() + "\",\"isReliable\":" + (reliable ? "true" : "false")
         + ",\"confidence\":0.5},\"responseDetails\":null,\"responseStatus\":200}";
}

// The detected source field is written only when one is given, matching answers where the service
// was not asked to detect.
std::string translationJson(const juce::String& text, const juce::String& detected = {})
{
    std::string json = "{\"responseData\":{\"translatedText\":\"" + jsonString(text) + "\"";
    if (detected.isNotEmpty())
        json += ",\"detectedSourceLanguage\":\"" + detected.toStdString() + "\"";
    return json + "},\"responseDetails\":null,\"responseStatus\":200}";
}

// Entries are inserted unescaped, so a test can put entities such as &amp; into the page and
// expect the workflow to decode them.
std::string dictionaryPage(const juce::StringArray& entries)
{
    std::string page = "<html><div class=\"dct-elb\">\n";
    for (auto& entry : entries)
        page += "<span class=\"dct-tt\">" + entry.toStdString() + "</span>\n";
    return page + "</div></html>";
}

class TranslationWorkflowRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixture itself fails if no curl handle is available. The test without libcurl sets
        // host.curl to null afterwards instead.
        curl = polyglade::test::makeTestCurl();
        ASSERT_NE(curl, nullptr);
        host.curl = curl.get();
        // Both host entries point at the peer, so every service request lands in its routes and is
        // recorded there.
        host.locations = { peer.hostAndPort(), peer.hostAndPort(), "test-key", "http://127.0.0.1:8765/" };

        // Detection answers by the text asked about; unknown texts are "un", unreliable.
        peer.route("/ajax/services/language/detect", [this](const ReceivedRequest& request) {
            const auto q = request.parameter("q");
            const auto found = detections.find(q);
            return ScriptedAnswer::text(found != detections.end() ? found->second : detectionJson("un", false));
        });
        // Translations: "<target>:" and the text, unless a test has its own answer; the
        // detected source only when the service was asked to detect, as the service does.
        peer.route("/ajax/services/language/translate", [this](const ReceivedRequest& request) {
            // For example, a langpair of "de|en" with q "Haus" yields "en:Haus". A langpair of
            // "|en" also gets detectedByService as the detected source.
            const auto q = request.parameter("q");
            const auto pair = request.parameter("langpair");
            if (const auto found = translations.find(q); found != translations.end())
                return found->second;
            return ScriptedAnswer::text(translationJson(pair.fromFirstOccurrenceOf("|", false, false) + ":" + q,
                                                        pair.startsWith("|") ? detectedByService : juce::String()));
        });
        peer.route("/dictionary", [this](const ReceivedRequest&) { return ScriptedAnswer::text(dictionaryAnswer); });
    }

    void TearDown() override
    {
        // Abandoning stops a worker that a test left running, so none outlives the fixture's
        // members.
        workflow.abandon();
    }

    // One translation from capture to finishing, the finishing run as the message thread would.
    void translate(const juce::String& selection)
    {
        host.selection = selection;
        ASSERT_TRUE(workflow.translateCapturedText());
        // The finishing is posted to the host rather than run on the worker, so nothing reaches
        // the host's bubbles or clipboard until this task runs.
        ASSERT_TRUE(host.runNextPostedTask()) << "the finishing never came";
        EXPECT_FALSE(workflow.isRunning());
    }

    std::vector<ReceivedRequest> requestsTo(const char* path) { return peer.requestsTo(path); }
    const FakeTranslationHost::Bubble& lastBubble()
    {
        // Fails the test if no bubble was shown, before back() is used.
        EXPECT_FALSE(host.bubbles.empty());
        return host.bubbles.back();
    }

    std::unique_ptr<CCurlLibrary> curl;
    FakeTranslationHost host;
    TranslationWorkflow workflow { host };
    // Detection answers keyed by the decoded text the workflow asks about.
    std::map<juce::String, std::string> detections;
    // Translation answers keyed by the decoded request text; these override the echo answer.
    std::map<juce::String, ScriptedAnswer> translations;
    // Source language that the echo answer reports when the service is asked to detect.
    juce::String detectedByService = "de";
    std::string dictionaryAnswer = "<html>nothing</html>";
    // Last, so it goes first: its connection threads read the answers above until it has
    // joined them.
    ScriptedHttpPeer peer;
};
}

// A reliable detection of the target language makes the workflow swap the pair for this request
// only ("en|de"). The host's configured pair stays as it was. No label is shown because the
// detected language is part of the pair. Nothing is copied, yet the clipboard is restored once, so
// the user's clipboard content goes back after the capture.
TEST_F(TranslationWorkflowRun, FixedPairWithTextInTheTargetLanguageIsTranslatedBackwards)
{
    host.source = Host::german;
    host.target = Host::english;
    detections["This is English"] = detectionJson("en", true);
    translate("This is English");

    ASSERT_EQ(requestsTo("/ajax/services/language/detect").size(), 1u);
    const auto translationRequests = requestsTo("/ajax/services/language/translate");
    ASSERT_EQ(translationRequests.size(), 1u);
    EXPECT_EQ(translationRequests[0].parameter("langpair"), "en|de");
    EXPECT_EQ(lastBubble().text, "de:This is English");
    EXPECT_EQ(lastBubble().detectedCode, "");
    EXPECT_TRUE(lastBubble().success);
    EXPECT_EQ(host.source, Host::german);
    EXPECT_EQ(host.target, Host::english);
    EXPECT_EQ(host.clipboardRestores, 1);
    EXPECT_TRUE(host.clipboardTexts.empty());
    EXPECT_EQ(host.busyCursorRemovals, 1);
    EXPECT_EQ(host.capturePendingClears, 1);
}

// A reliable detection outside the pair replaces only the source for this request, and the bubble
// names that language.
TEST_F(TranslationWorkflowRun, FixedPairWithAThirdLanguageTranslatesFromItAndNamesIt)
{
    host.source = Host::german;
    host.target = Host::english;
    detections[utf8("C'est fran\xC3\xA7" "ais")] = detectionJson("fr", true);
    translate(utf8("C'est fran\xC3\xA7" "ais"));

    const auto requests = requestsTo("/ajax/services/language/translate");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].parameter("langpair"), "fr|en");
    EXPECT_EQ(lastBubble().detectedCode, "fr");
    EXPECT_EQ(host.source, Host::german);
}

// The target is left at the host's default, which the expected pair shows to be English.
TEST_F(TranslationWorkflowRun, FixedPairWithTextInTheSourceLanguageHasNoLabel)
{
    host.source = Host::german;
    detections["Das ist Deutsch"] = detectionJson("de", true);
    translate("Das ist Deutsch");
    EXPECT_EQ(requestsTo("/ajax/services/language/translate")[0].parameter("langpair"), "de|en");
    EXPECT_EQ(lastBubble().detectedCode, "");
}

// Without reliability, the configured pair is used unchanged.
TEST_F(TranslationWorkflowRun, AnUnreliableDetectionIsIgnoredOutsideTheDictionary)
{
    host.source = Host::german;
    detections["Mixed words here"] = detectionJson("en", false);
    translate("Mixed words here");
    EXPECT_EQ(requestsTo("/ajax/services/language/translate")[0].parameter("langpair"), "de|en");
    EXPECT_EQ(lastBubble().detectedCode, "");
}

// With no source set, the source is automatic. Text of more than four words skips both detection
// and the dictionary and sends an empty source ("|en"). The label then comes from the
// detectedSourceLanguage that the echo route adds.
TEST_F(TranslationWorkflowRun, AutomaticSourceTakesItsLabelFromTheTranslationAnswer)
{
    host.useDictionary = true;
    translate("Ein langer Text mit mehr als vier Worten.");

    EXPECT_TRUE(requestsTo("/ajax/services/language/detect").empty());
    EXPECT_TRUE(requestsTo("/dictionary").empty());
    const auto requests = requestsTo("/ajax/services/language/translate");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].parameter("langpair"), "|en");
    EXPECT_EQ(requests[0].parameter("q"), "Ein langer Text mit mehr als vier Worten.");
    EXPECT_EQ(lastBubble().detectedCode, "de");
}

// For the dictionary, even an unreliable detection sets the source. Entries come back numbered,
// each followed by "\r\n", with entities decoded, and no translation request is made.
TEST_F(TranslationWorkflowRun, OneWordGoesToTheDictionaryWithTheDetectedSource)
{
    host.useDictionary = true;
    detections["Maison"] = detectionJson("fr", false); // unreliable, still used for the dictionary
    dictionaryAnswer = dictionaryPage({ "house", "home &amp; hearth" });
    translate("Maison");

    ASSERT_EQ(requestsTo("/ajax/services/language/detect").size(), 1u);
    const auto dictionary = requestsTo("/dictionary");
    ASSERT_EQ(dictionary.size(), 1u);
    EXPECT_EQ(dictionary[0].parameter("langpair"), "fr|en");
    EXPECT_EQ(dictionary[0].parameter("q"), "Maison");
    EXPECT_TRUE(requestsTo("/ajax/services/language/translate").empty());
    EXPECT_EQ(lastBubble().text, "1. house\r\n2. home & hearth\r\n");
    EXPECT_EQ(lastBubble().detectedCode, "fr");
    EXPECT_TRUE(lastBubble().success);
}

TEST_F(TranslationWorkflowRun, FiveWordsAreNotShortEnoughForTheDictionary)
{
    host.useDictionary = true;
    host.source = Host::german;
    translate("eins zwei drei vier fuenf");
    EXPECT_TRUE(requestsTo("/dictionary").empty());
    EXPECT_EQ(requestsTo("/ajax/services/language/translate").size(), 1u);
}

// The page has the entry container but no entries, so the workflow falls back to a translation
// with the reliably detected source.
TEST_F(TranslationWorkflowRun, ADictionaryPageWithoutEntriesFallsBackToTheTranslation)
{
    host.useDictionary = true;
    detections["Haus"] = detectionJson("de", true);
    dictionaryAnswer = "<html><div class=\"dct-elb\"></div></html>";
    translate("Haus");
    EXPECT_EQ(requestsTo("/dictionary").size(), 1u);
    EXPECT_EQ(requestsTo("/ajax/services/language/translate")[0].parameter("langpair"), "de|en");
    EXPECT_EQ(lastBubble().text, "en:Haus");
}

// A dictionary that cannot be reached is not a failure: the translation replaces it and the bubble
// reports success.
TEST_F(TranslationWorkflowRun, AnUnreachableDictionaryFallsBackToTheTranslation)
{
    host.useDictionary = true;
    host.locations.dictionaryHost = "127.0.0.1:" + juce::String(ScriptedHttpPeer::closedPort());
    detections["Haus"] = detectionJson("de", true);
    translate("Haus");
    EXPECT_EQ(requestsTo("/ajax/services/language/translate").size(), 1u);
    EXPECT_EQ(lastBubble().text, "en:Haus");
    EXPECT_TRUE(lastBubble().success);
}

// The shortened time limits let the silent second piece fail quickly instead of holding the test
// for the default. The first text encodes to 800 letters, 199 × 3 for the spaces and 3 for the
// period, which is 1400 characters. The second adds 703, so the whole is cut after the first
// period into exactly two requests.
TEST_F(TranslationWorkflowRun, ASecondPieceThatFailsKeepsTheFirstTranslation)
{
    host.copyToClipboard = true;
    curl->setTimeLimits(std::chrono::milliseconds(2000), std::chrono::milliseconds(300));
    const auto first = juce::String::repeatedString("Wort ", 200).trim() + ".";
    const auto second = juce::String::repeatedString("Satz ", 100).trim() + ".";
    translations[first] = ScriptedAnswer::text(translationJson("First part."));
    translations[" " + second] = ScriptedAnswer::silence(); // the second piece starts with the space
    translate(first + " " + second);

    const auto requests = requestsTo("/ajax/services/language/translate");
    ASSERT_EQ(requests.size(), 2u);
    // Expected result: the translated first piece, a space, and the connection message for the
    // failed piece.
    const juce::String expected = "First part. " + juce::String::fromUTF8(TranslationWorkflow::connectionMessageKey());
    EXPECT_EQ(lastBubble().text, expected);
    EXPECT_TRUE(lastBubble().success);
    // Half a translation with an error message is nothing to keep on the clipboard: the
    // user's own content goes back instead.
    EXPECT_TRUE(host.clipboardTexts.empty());
    EXPECT_EQ(host.clipboardRestores, 1);
}

TEST_F(TranslationWorkflowRun, SubstitutionPastesOnlyACompleteTranslation)
{
    // Same two-piece setup as above, now with substitution; a partial result must not be pasted or
    // left on the clipboard.
    host.substitute = true;
    curl->setTimeLimits(std::chrono::milliseconds(2000), std::chrono::milliseconds(300));
    const auto first = juce::String::repeatedString("Wort ", 200).trim() + ".";
    const auto second = juce::String::repeatedString("Satz ", 100).trim() + ".";
    translations[first] = ScriptedAnswer::text(translationJson("First part."));
    translations[" " + second] = ScriptedAnswer::silence();
    translate(first + " " + second);

    EXPECT_EQ(host.pastes, 0);
    EXPECT_TRUE(host.clipboardTexts.empty());
    EXPECT_EQ(host.clipboardRestores, 1);
    EXPECT_EQ(lastBubble().text, "First part. " + juce::String::fromUTF8(TranslationWorkflow::connectionMessageKey()));
    EXPECT_EQ(host.capturePendingClears, 1);
}

TEST_F(TranslationWorkflowRun, AnEmptyTranslationIsNoTranslation)
{
    const auto message = juce::String::fromUTF8(TranslationWorkflow::notTranslatedMessageKey());
    struct Case
    {
        bool substitute;
        bool copy;
    };
    // The fixture and host persist across the rounds, so counters, clipboard texts and bubbles are
    // reset at the start of each one.
    for (const auto c : { Case { false, false }, Case { true, false }, Case { false, true } })
    {
        SCOPED_TRACE(testing::Message() << "substitute " << c.substitute << ", copy " << c.copy);
        host.pastes = host.clipboardRestores = 0;
        host.clipboardTexts.clear();
        host.bubbles.clear();
        host.substitute = c.substitute;
        host.copyToClipboard = c.copy;
        // An answer whose translatedText is empty is treated like no translation in every output
        // mode: no paste, no copy, a failure bubble.
        translations["Hallo"] = ScriptedAnswer::text(translationJson(""));
        translate("Hallo");

        EXPECT_EQ(host.pastes, 0);
        EXPECT_TRUE(host.clipboardTexts.empty());
        EXPECT_EQ(host.clipboardRestores, 1);
        EXPECT_EQ(lastBubble().text, message);
        EXPECT_FALSE(lastBubble().success);
    }
}

TEST_F(TranslationWorkflowRun, BlanksAndSlashesAloneAskNothingAndSayNothingWasTranslated)
{
    host.substitute = true;
    // The text cleans to nothing, so the workflow finishes without any request and still clears
    // the pending capture.
    translate(" / \\ \r\n\t ");
    EXPECT_TRUE(peer.requests().empty());
    EXPECT_EQ(host.pastes, 0);
    EXPECT_EQ(lastBubble().text, juce::String::fromUTF8(TranslationWorkflow::notTranslatedMessageKey()));
    EXPECT_FALSE(lastBubble().success);
    EXPECT_EQ(host.capturePendingClears, 1);
}

TEST_F(TranslationWorkflowRun, AnAnswerWithoutTranslationIsShownWithTheMessage)
{
    const auto message = juce::String::fromUTF8(TranslationWorkflow::notTranslatedMessageKey());
    const auto noEngine = juce::String::fromUTF8(
        "No offline engine for German \u2192 English. Choose an online engine in the settings file.");
    struct Case
    {
        std::string answer;
        juce::String shown;
    };
    const Case cases[] = {
        // A JSON error: its details, never the JSON itself.
        { R"({"responseData":null,"responseDetails":"invalid translation language pair","responseStatus":400})",
          message + "invalid translation language pair" },
        { R"({"responseData":null,"responseDetails":"No offline engine for German \u2192 English. Choose an online engine in the settings file.","responseStatus":400})",
          message + noEngine },
        { R"({"responseData":null,"responseDetails":null,"responseStatus":503})", message },
        // Anything else as received: a proxy's page tells more than nothing.
        { "Service Unavailable", message + "Service Unavailable" },
        { R"({"responseData":)", message + R"({"responseData":)" },
    };
    // Copying is enabled so that each case also checks that a failed answer never reaches the
    // clipboard.
    host.copyToClipboard = true;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        host.bubbles.clear();
        translations["Hallo"] = ScriptedAnswer::text(c.answer);
        translate("Hallo");
        EXPECT_EQ(lastBubble().text, c.shown);
        EXPECT_FALSE(lastBubble().text.contains("responseStatus"));
        EXPECT_FALSE(lastBubble().success);
        EXPECT_TRUE(host.clipboardTexts.empty());
    }
}

TEST_F(TranslationWorkflowRun, LineBreaksOfTheSelectionComeBackInTheTranslation)
{
    const juce::String selection = "Erster Satz.\nZweiter Satz. Dritter Satz.";
    // The request text has a space where the line feed was. The break recorded after the first
    // mark is put back after the first mark of the translation, as "\r\n".
    translations["Erster Satz. Zweiter Satz. Dritter Satz."] = ScriptedAnswer::text(translationJson("First one. Second one. Third one."));
    host.copyToClipboard = true;
    translate(selection);
    EXPECT_EQ(lastBubble().text, "First one.\r\nSecond one. Third one.");
    EXPECT_EQ(host.clipboardTexts, std::vector<juce::String> { "First one.\r\nSecond one. Third one." });
}

// On success the translation is pasted through the clipboard and no bubble is shown. The clipboard
// is not restored, so it keeps the pasted translation.
TEST_F(TranslationWorkflowRun, SubstitutionPastesASuccessfulTranslation)
{
    host.substitute = true;
    translate("Guten Morgen");
    EXPECT_EQ(host.clipboardTexts, std::vector<juce::String> { "en:Guten Morgen" });
    EXPECT_EQ(host.pastes, 1);
    EXPECT_TRUE(host.bubbles.empty());
    EXPECT_EQ(host.clipboardRestores, 0);
    EXPECT_EQ(host.busyCursorRemovals, 1);
    EXPECT_EQ(host.capturePendingClears, 1);
}

TEST_F(TranslationWorkflowRun, SubstitutionWithAFailedRequestShowsTheMessageAndPastesNothing)
{
    host.substitute = true;
    // Only the translation host is made unreachable, so the request fails at connection level.
    host.locations.translationHost = "127.0.0.1:" + juce::String(ScriptedHttpPeer::closedPort());
    translate("Guten Morgen");
    EXPECT_EQ(host.pastes, 0);
    EXPECT_TRUE(host.clipboardTexts.empty());
    EXPECT_EQ(lastBubble().text, juce::String::fromUTF8(TranslationWorkflow::connectionMessageKey()));
    EXPECT_FALSE(lastBubble().success);
}

TEST_F(TranslationWorkflowRun, WithoutLibcurlTheConnectionMessageIsShown)
{
    // Without a curl library, the workflow shows the connection message without sending any
    // request.
    host.curl = nullptr;
    host.source = Host::german;
    translate("Hallo Welt");
    EXPECT_EQ(lastBubble().text, juce::String::fromUTF8(TranslationWorkflow::connectionMessageKey()));
    EXPECT_FALSE(lastBubble().success);
    EXPECT_TRUE(peer.requests().empty());
}

TEST_F(TranslationWorkflowRun, TheSameLanguageIsNotAnnouncedTwiceInTheSameWindow)
{
    // The source is automatic, so each answer reports "de" from the echo route. The label is shown
    // only when the language or the window changes, and the workflow remembers both for the next
    // translation.
    host.window = 7;
    translate("Bonjour tout le monde");
    EXPECT_EQ(lastBubble().detectedCode, "de");
    translate("Encore une phrase ici");
    EXPECT_EQ(lastBubble().detectedCode, "");
    host.window = 8;
    translate("Et une autre encore");
    EXPECT_EQ(lastBubble().detectedCode, "de");
    EXPECT_EQ(workflow.lastDetectedLanguage(), "de");
    EXPECT_EQ(workflow.bubbleForegroundWindow(), (WindowId) 8);
}

TEST_F(TranslationWorkflowRun, ARightToLeftTargetIsShownInVisualOrderWithItsLineBreaks)
{
    // With an automatic source the request uses the service's code for Hebrew, as the expected
    // pair "|iw" shows. The bubble keeps the target language for its layout.
    host.target = Host::hebrew;
    host.copyToClipboard = true;
    detectedByService = "en";
    const auto hebrew = utf8("\xD7\x90\xD7\x91. \xD7\x92\xD7\x93. \xD7\x94\xD7\x95.");           // "אב. גד. הו."
    translations["One. Two. Three."] = ScriptedAnswer::text(translationJson(hebrew, "en"));
    translate("One. Two.\nThree.");

    // The clipboard gets the logical order without line breaks; the bubble the visual
    // order with each sentence in reading order and the break before the third sentence.
    EXPECT_EQ(host.clipboardTexts, std::vector<juce::String> { hebrew });
    EXPECT_EQ(lastBubble().text, utf8(".\xD7\x91\xD7\x90.\xD7\x93\xD7\x92\r\n.\xD7\x95\xD7\x94 "));   // ".בא.דג\r\n.וה "
    EXPECT_EQ(lastBubble().detectedCode, "en");
    EXPECT_EQ(lastBubble().language, Host::hebrew);
    EXPECT_EQ(requestsTo("/ajax/services/language/translate")[0].parameter("langpair"), "|iw");
}

TEST_F(TranslationWorkflowRun, ASwapIntoALeftToRightLanguageRestoresBreaksInReadingOrder)
{
    host.source = Host::english;
    host.target = Host::hebrew;
    const auto selection = utf8("\xD7\x90\xD7\x91. \xD7\x92\xD7\x93.\n\xD7\x94\xD7\x95.");       // "אב. גד.\nהו."
    // Keys use the cleaned selection because that is the text the workflow sends. The reliable
    // detection of the target reverses the pair to "iw|en".
    detections[normaliseCapturedText(selection)] = detectionJson("iw", true);
    translations[normaliseCapturedText(selection)] = ScriptedAnswer::text(translationJson("Ab. Cd. Ef."));
    translate(selection);

    EXPECT_EQ(requestsTo("/ajax/services/language/translate")[0].parameter("langpair"), "iw|en");
    EXPECT_EQ(lastBubble().text, "Ab. Cd.\r\nEf.");
    EXPECT_EQ(lastBubble().detectedCode, "");
    // The bubble lays the text out as the language it is in, not as the configured target.
    EXPECT_EQ(lastBubble().language, Host::english);
    EXPECT_EQ(host.target, Host::hebrew);
}

TEST_F(TranslationWorkflowRun, AnErrorPageInsteadOfADetectionIsPassedOver)
{
    host.source = Host::german;
    // An answer that is not JSON counts as no detection, and the configured pair is used.
    detections["Hallo Welt"] = "<html><body>500 Internal Server Error</body></html>";
    translate("Hallo Welt");
    EXPECT_EQ(requestsTo("/ajax/services/language/translate")[0].parameter("langpair"), "de|en");
    EXPECT_EQ(lastBubble().text, "en:Hallo Welt");
}

TEST_F(TranslationWorkflowRun, TheMessageThreadIsFreeWhileTheRequestRunsAndAbandonEndsItAtOnce)
{
    // The translation answer never comes, so the worker stays inside its request until abandoned.
    translations["Hallo Welt"] = ScriptedAnswer::silence();
    host.selection = "Hallo Welt";
    ASSERT_TRUE(workflow.translateCapturedText());
    EXPECT_TRUE(workflow.isRunning());
    EXPECT_FALSE(workflow.translateCapturedText()) << "a second translation must wait for the first";
    // Polls for up to 500 × 10 ms for the worker to reach the peer, so abandon is tested while a
    // request is in flight.
    for (int i = 0; i < 500 && requestsTo("/ajax/services/language/translate").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(requestsTo("/ajax/services/language/translate").size(), 1u);

    // The default limit would hold the request for 30 s; shutdown must not wait for that.
    const auto start = std::chrono::steady_clock::now();
    workflow.abandon();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(workflow.isRunning());
    // Drains every task that was posted, waiting 50 ms each time. None of them may show a bubble
    // or clear the pending capture.
    while (host.runNextPostedTask(std::chrono::milliseconds(50)))
    {
    }
    EXPECT_TRUE(host.bubbles.empty());
    EXPECT_EQ(host.capturePendingClears, 0);
}

TEST_F(TranslationWorkflowRun, AFinishingThatArrivesAfterAbandonIsDropped)
{
    host.selection = "Hallo Welt";
    ASSERT_TRUE(workflow.translateCapturedText());
    // Let the worker complete and post its finishing, then shut down before it runs.
    for (int i = 0; i < 500 && host.postedTaskCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(host.postedTaskCount(), 1u);
    workflow.abandon();
    // The task still runs after abandon, but it must do nothing: no bubble and no cursor reset.
    ASSERT_TRUE(host.runNextPostedTask());
    EXPECT_TRUE(host.bubbles.empty());
    EXPECT_EQ(host.busyCursorRemovals, 0);
}
