// The translation client's own request and reading code against a real service process:
// what the user would see, not just what goes over the wire.
#include "ServiceProcess.h"

#include "support/FakeTranslationHost.h"
#include "support/TestCurl.h"
#include "translation/ServiceRequests.h"
#include "translation/TranslationWorkflow.h"

#include <gtest/gtest.h>

using namespace polyglade;
using polyglade::test::FakeTranslationHost;
using polyglade::test::ServiceProcess;

namespace
{
// Reads the bytes as UTF-8, so the escaped non-ASCII bytes in the cases compare as the same
// characters the client returns.
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

// Counts occurrences, overlapping ones included, because each search restarts one character after
// the previous hit rather than after its end. Gives 0 when the marker is absent.
int occurrences(const juce::String& text, const juce::String& marker)
{
    int count = 0;
    for (int at = text.indexOf(marker); at >= 0; at = text.indexOf(at + 1, marker))
        ++count;
    return count;
}

// Each test gets its own fixture: the ServiceProcess member is built with it, so SetUp only checks
// that it started. A curl library is loaded the same way. SetUp stops the test if either one is
// missing.
class ClientAgainstService : public testing::Test
{
protected:
    void SetUp() override
    {
        // The announcement is printed with the failure, so a service that did not start shows what
        // it reported.
        ASSERT_TRUE(service.started()) << service.announcement();
        curl = polyglade::test::makeTestCurl();
        ASSERT_NE(curl, nullptr) << "libcurl could not be loaded";
        // Hosts written as a user would, without a scheme: the client adds it.
        const auto host = "127.0.0.1:" + juce::String(service.portNumber());
        where = { host, host, "test-key", "http://127.0.0.1/" };
    }

    // Each request helper starts status at noHandle, so a request that never sets it fails the ok
    // check. The text is URL-encoded before it is passed. The body is returned even on failure, so
    // later assertions can print it.
    juce::String dictionaryPage(const juce::String& word, const juce::String& source, const juce::String& target)
    {
        FetchStatus status = FetchStatus::noHandle;
        const auto page = requestDictionary(curl.get(), where, urlEncodeText(word), source, target, status);
        EXPECT_EQ(status, FetchStatus::ok) << word;
        return page;
    }

    juce::String detection(const juce::String& text)
    {
        FetchStatus status = FetchStatus::noHandle;
        const auto answer = requestDetection(curl.get(), where, urlEncodeText(text), status);
        EXPECT_EQ(status, FetchStatus::ok) << text;
        return answer;
    }

    juce::String translation(const juce::String& text, const juce::String& source, const juce::String& target)
    {
        FetchStatus status = FetchStatus::noHandle;
        const auto answer = requestTranslation(curl.get(), where, urlEncodeText(text), source, target, status);
        EXPECT_EQ(status, FetchStatus::ok) << text;
        return answer;
    }

    ServiceProcess service;
    // Owned by the fixture and handed to the request functions and fake hosts as a raw pointer; it
    // is declared after service, so it is destroyed first.
    std::unique_ptr<CCurlLibrary> curl;
    ServiceLocations where;
};
}

TEST_F(ClientAgainstService, DictionaryPagesForHausAndHouseBecomeNumberedLists)
{
    const struct
    {
        const char* word;
        const char* source;
        const char* target;
        const char* firstEntry; // null when the dictionary's order is not the point
        const char* someEntry;
    } cases[] = {
        { "Haus", "de", "en", "house", "home" },
        { "house", "en", "de", nullptr, "Haus {n}" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.word);
        const auto page = dictionaryPage(c.word, c.source, c.target);
        const auto list = parseDictionaryPage(page);
        // The list must end with CRLF. That pair is dropped before splitting, so every remaining
        // line is expected to be a numbered entry.
        ASSERT_TRUE(list.endsWith("\r\n")) << list << "\n" << page;

        const auto lines = juce::StringArray::fromLines(list.dropLastCharacters(2));
        juce::StringArray entries;
        for (int i = 0; i < lines.size(); ++i)
        {
            // Lines must be numbered from 1 in order; for example, the third line must start with
            // "3. ". The rest must not be blank and must hold no markup or line breaks.
            const auto prefix = juce::String(i + 1) + ". ";
            ASSERT_TRUE(lines[i].startsWith(prefix)) << lines[i];
            const auto entry = lines[i].substring(prefix.length());
            EXPECT_TRUE(entry.trim().isNotEmpty()) << lines[i];
            EXPECT_FALSE(entry.containsAnyOf("<\r\n")) << entry;
            entries.add(entry);
        }
        // Every sense on the page reaches the list: none was too long or badly closed.
        EXPECT_EQ(entries.size(), occurrences(page, "\"dct-tt\">"));
        if (c.firstEntry != nullptr)
        {
            EXPECT_EQ(entries[0], utf8(c.firstEntry));
        }
        // Beyond the first entry only membership is checked, so the dictionary may add or reorder
        // other senses.
        EXPECT_TRUE(entries.contains(utf8(c.someEntry))) << list;
    }
}

TEST_F(ClientAgainstService, DetectionReadsThroughTheClientsMarkers)
{
    const struct
    {
        const char* text;
        const char* language;
        bool reliable;
    } cases[] = {
        { "The weather is lovely today and we are going for a long walk in the park.", "en", true },
        { "Guten Morgen, wie geht es dir?", "de", true },
        // One word: only the best-effort guess, which the client must not trust outside
        // the dictionary.
        { "Katze", "de", false },
    };
    for (const auto& c : cases)
    {
        const auto answer = detection(utf8(c.text));
        // Each answer is first recognised as a detection answer, then read for its language and
        // its reliability flag. The one-word case still yields a language, but with reliability
        // false.
        EXPECT_TRUE(isDetectionAnswer(answer)) << answer;
        EXPECT_EQ(detectedLanguageOf(answer), c.language) << c.text << " -> " << answer;
        EXPECT_EQ(isReliableDetection(answer), c.reliable) << c.text << " -> " << answer;
    }
}

TEST_F(ClientAgainstService, TranslationsReadAsTheUserSeesThem)
{
    const struct
    {
        const char* text;
        const char* source;
        const char* target;
        const char* shown;
    } cases[] = {
        { "The house is big.", "en", "es", "La casa es grande." },
        { "The summer is hot.", "en", "pt", "O ver\xC3\xA3o \xC3\xA9 quente." },
        // Apostrophes pass the engine and both escapings untouched.
        { "\xC3\x89l dijo 'hola' a su madre.", "es", "en", "He said 'hello' to his mother." },
        { "M. O'Neill habite \xC3\xA0 Paris.", "fr", "es", "M. O'Neill vive en Par\xC3\xADs." },
        // Through Spanish: French to English has no pair of its own.
        { "La maison est grande.", "fr", "en", "The house is big." },
        // Double quotes, and text that looks like markup or entities, come back as written.
        { "He said \"yes\" to <b> & AT&amp;T.", "en", "es", "Dijo \"s\xC3\xAD\" a <b> & EN&amp;T." },
    };
    for (const auto& c : cases)
    {
        // Each answer is read two ways: by unescaping the raw translatedText value, and through
        // translationOf. Both must give the expected text, and with a fixed source no detected
        // language is named.
        const auto answer = translation(utf8(c.text), c.source, c.target);
        ASSERT_TRUE(isTranslationAnswer(answer)) << answer;
        EXPECT_EQ(unescapeTranslation(translatedTextValue(answer)), utf8(c.shown)) << c.text << " -> " << answer;
        EXPECT_EQ(translationOf(answer), utf8(c.shown));
        EXPECT_TRUE(detectedSourceLanguageOf(answer).isEmpty()) << answer;
    }
}

TEST_F(ClientAgainstService, EmptySourceNamesTheDetectedLanguage)
{
    // With an empty source the service detects the language and names it beside the translation.
    const auto answer = translation("La maison est grande et le jardin est beau.", "", "en");
    EXPECT_EQ(translationOf(answer), "The house is big and the garden is beautiful.") << answer;
    EXPECT_EQ(detectedSourceLanguageOf(answer), "fr") << answer;
}

TEST_F(ClientAgainstService, UnsupportedPairReadsAsNoTranslation)
{
    // No offline engine translates German sentences.
    const auto answer = translation("Das Haus ist gross.", "de", "en");
    // The failure must not pass as a translation answer, and failureDetailOf must give the plain
    // message rather than JSON.
    EXPECT_FALSE(isTranslationAnswer(answer)) << answer;
    EXPECT_EQ(failureDetailOf(answer),
              juce::String::fromUTF8("No offline engine for German \xE2\x86\x92 English. Choose an online engine in "
                                     "the settings file."))
        << "the client shows these words after its message";
}

TEST_F(ClientAgainstService, WorkflowGivesDictionaryListsForWordsAndTranslationsForSentences)
{
    using Host = FakeTranslationHost;
    const struct
    {
        const char* selection;
        int source;
        int target;
        bool useDictionary;
        const char* shownStart; // what the bubble's text begins with
        const char* shownPart;  // and somewhere holds
        const char* label;      // the detected language the bubble names
    } cases[] = {
        // One word: detected (unreliably, which the dictionary accepts) and looked up.
        { "Katze", Host::automatic, Host::english, true, "1. ", "cat", "de" },
        // A sentence is too long for the dictionary: the service detects and translates.
        { "La maison est grande et le jardin est beau.", Host::automatic, Host::english, true,
          "The house is big and the garden is beautiful.", "garden", "fr" },
        // A fixed pair with text in its target language is translated backwards.
        { "The house is big.", Host::french, Host::english, false, "La maison est grande.", "maison", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.selection);
        // A fresh host for each case, so bubbles or posted tasks from one case cannot count for
        // the next.
        FakeTranslationHost host;
        host.curl = curl.get();
        host.locations = where;
        host.source = c.source;
        host.target = c.target;
        host.useDictionary = c.useDictionary;
        host.selection = utf8(c.selection);
        TranslationWorkflow workflow { host };

        // Success here only starts the work. The result arrives as a task posted to the host,
        // which runNextPostedTask must run within 60 seconds, and only then does a bubble exist.
        ASSERT_TRUE(workflow.translateCapturedText());
        ASSERT_TRUE(host.runNextPostedTask(std::chrono::seconds(60))) << "the finishing never came";
        // Each case must end in exactly one bubble.
        ASSERT_EQ(host.bubbles.size(), 1u);
        const auto& bubble = host.bubbles.front();
        EXPECT_TRUE(bubble.success) << bubble.text;
        EXPECT_TRUE(bubble.text.startsWith(utf8(c.shownStart))) << bubble.text;
        EXPECT_TRUE(bubble.text.contains(utf8(c.shownPart))) << bubble.text;
        // An empty label means no detected language is named, as in the fixed-pair case.
        EXPECT_EQ(bubble.detectedCode, utf8(c.label));
    }
}

TEST_F(ClientAgainstService, ASentenceWithoutEngineShowsWhyInWordsNotJson)
{
    FakeTranslationHost host;
    host.curl = curl.get();
    host.locations = where;
    host.source = FakeTranslationHost::automatic;
    host.target = FakeTranslationHost::english;
    host.useDictionary = true;
    // A long sentence in automatic mode goes past the dictionary to the service, which answers
    // with a failure for this pair.
    host.selection = utf8("Das Haus ist gro\xC3\x9F und der Garten ist sch\xC3\xB6n.");
    TranslationWorkflow workflow { host };

    ASSERT_TRUE(workflow.translateCapturedText());
    ASSERT_TRUE(host.runNextPostedTask(std::chrono::seconds(60))) << "the finishing never came";
    ASSERT_EQ(host.bubbles.size(), 1u);
    const auto& bubble = host.bubbles.front();
    EXPECT_FALSE(bubble.success);
    EXPECT_TRUE(bubble.text.endsWith(utf8("No offline engine for German \xE2\x86\x92 English. Choose an online engine "
                                          "in the settings file.")))
        << bubble.text;
    // The bubble ends with the service's detail text and holds no braces or double quotes, so none
    // of the JSON reaches the user.
    EXPECT_FALSE(bubble.text.containsAnyOf("{}\"")) << bubble.text;
}
