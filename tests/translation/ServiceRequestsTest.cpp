/*
 * Tests the helpers that build service URLs and read service answers, and makes one pass over HTTP
 * through the scripted peer. URL encoding percent-encodes the UTF-8 bytes of everything except
 * ASCII letters and digits, and serviceBaseUrl normalizes hosts. The detection, translation and
 * dictionary URLs are composed from a ServiceLocations. The reader functions pick values out of
 * answers by fixed text markers, and unescapeTranslation undoes JSON escapes and then HTML
 * entities. parseDictionaryPage turns a page into a numbered list with a length limit per line.
 */
#include "support/ScriptedHttpPeer.h"
#include "support/TestCurl.h"
#include "translation/ServiceRequests.h"
#include <gtest/gtest.h>

using namespace polyglade;
using polyglade::test::ScriptedAnswer;
using polyglade::test::ScriptedHttpPeer;

namespace
{
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

// The key is only compared as text: the URL tests expect it to be copied verbatim after key= in
// detection and translation URLs.
const char* const serviceKey = "k8DnJ0e2DWB1sCjYJZTBj9t3PdViLGWEPjrrJ6jt-5hJVGahCB-ojrmu_0PX_GfKJJ6Tbi-_ypLNXYaSdjhV3_";

// Puts the same host in both host fields, so every request in a test goes to one peer; the last
// field is the referer expected on every request. The dictionary key keeps its default, under
// which dictionaryUrl adds no key.
ServiceLocations locations(const juce::String& host)
{
    return { host, host, serviceKey, "http://127.0.0.1:8765/" };
}
}

TEST(UrlEncoding, LettersAndDigitsStayEverythingElseIsPercentEncodedUtf8)
{
    struct Case
    {
        juce::String text;
        const char* encoded;
    };
    // A zero-terminated UTF-32 array with one code point above U+FFFF, so urlEncodeText also gets
    // text that was not built from UTF-8.
    const juce::juce_wchar smile[] = { 0x1F600, 0 };
    // Even '-', '_', '.' and '~' are encoded, so only A–Z, a–z and 0–9 pass through unchanged. For
    // example ä is the bytes C3 A4 and gives %C3%A4. A code point above U+FFFF gives its four
    // UTF-8 bytes, never two surrogate escapes.
    const Case cases[] = {
        { "Hallo Welt.", "Hallo%20Welt%2E" },
        { "a-b_c", "a%2Db%5Fc" },
        { utf8("\xC3\xA4"), "%C3%A4" },
        { "\t", "%09" },
        { "|", "%7C" },
        { "~.*'()!", "%7E%2E%2A%27%28%29%21" },
        { utf8("\xE3\x80\x82"), "%E3%80%82" },          // ideographic full stop
        { utf8("\xD8\x9F"), "%D8%9F" },                  // Arabic question mark
        { utf8("\xF0\x9D\x84\x9E"), "%F0%9D%84%9E" },    // beyond U+FFFF: the whole code point
        { juce::String(juce::CharPointer_UTF32(smile)), "%F0%9F%98%80" },
        { "AZaz09", "AZaz09" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(urlEncodeText(c.text), c.encoded) << c.text;
}

TEST(UrlEncoding, TextFromUtf16WithASurrogatePairArrivesWhole)
{
    // What the clipboard hands over on Windows: UTF-16 with a surrogate pair.
    const uint16_t units[] = { 'x', 0xD83D, 0xDE00, 'y', 0 };
    // The surrogate pair must come out as the four UTF-8 bytes of U+1F600, and removeEscapeChars
    // must give back exactly the same text.
    const juce::String text { juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(units)) };
    const auto encoded = urlEncodeText(text);
    EXPECT_EQ(encoded, "x%F0%9F%98%80y");
    EXPECT_EQ(juce::URL::removeEscapeChars(encoded), text);
}

TEST(UrlEncoding, EveryCharacterSurvivesTheRoundTrip)
{
    const auto text = utf8("Grüße, 世界! «ok» 𝄞 — a/b\\c?d=e&f");
    EXPECT_EQ(juce::URL::removeEscapeChars(urlEncodeText(text)), text);
    // This character set proves that no raw punctuation, blank or non-ASCII character survives
    // encoding: only percent signs, digits and letters appear.
    EXPECT_TRUE(urlEncodeText(text).containsOnly("%0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
}

TEST(ServiceUrls, HostsGetHttpUnlessTheyCarryTheirOwnScheme)
{
    EXPECT_EQ(serviceBaseUrl("127.0.0.1:8765"), "http://127.0.0.1:8765");
    EXPECT_EQ(serviceBaseUrl("https://translate.example.org/"), "https://translate.example.org");
    EXPECT_EQ(serviceBaseUrl("http://10.0.0.1:80"), "http://10.0.0.1:80");
    EXPECT_EQ(serviceBaseUrl(" dict.example.org "), "http://dict.example.org");
}

TEST(ServiceUrls, TheThreeRequestsAreComposedInOrder)
{
    const auto where = locations("127.0.0.1:8765");
    // Detection and translation share a path prefix and put v=1.0 and the key before q.
    // Translation encodes the bar of langpair as %7C, while dictionaryUrl writes the bar raw, puts
    // langpair first and ends with hl set to the target code.
    EXPECT_EQ(detectionUrl(where, "Hallo%20Welt"),
              juce::String("http://127.0.0.1:8765/ajax/services/language/detect?v=1.0&key=") + serviceKey + "&q=Hallo%20Welt");
    EXPECT_EQ(translationUrl(where, "Hallo", "de", "en"),
              juce::String("http://127.0.0.1:8765/ajax/services/language/translate?v=1.0&key=") + serviceKey
                  + "&q=Hallo&langpair=de%7Cen");
    EXPECT_EQ(dictionaryUrl(where, "Haus", "de", "en"), "http://127.0.0.1:8765/dictionary?langpair=de|en&q=Haus&hl=en");
}

TEST(ServiceUrls, TheDictionaryCarriesAKeyOnlyWhenItsServiceWantsOne)
{
    auto where = locations("127.0.0.1:40123");
    where.dictionaryKey = "session-key_1";
    // A set dictionary key is appended last, as &key= followed by the key text.
    EXPECT_EQ(dictionaryUrl(where, "Haus", "de", "en"),
              "http://127.0.0.1:40123/dictionary?langpair=de|en&q=Haus&hl=en&key=session-key_1");
    EXPECT_FALSE(dictionaryUrl(locations("127.0.0.1:40123"), "Haus", "de", "en").contains("key="));
}

TEST(ServiceUrls, AnEmptySourceCodeAsksTheServiceToDetect)
{
    const auto where = locations("127.0.0.1:8765");
    // An empty source code leaves nothing before the bar: %7Czh-CN in the translation URL and |iw
    // in the dictionary URL.
    EXPECT_TRUE(translationUrl(where, "x", "", "zh-CN").endsWith("&langpair=%7Czh-CN"));
    EXPECT_TRUE(dictionaryUrl(where, "x", "", "iw").contains("/dictionary?langpair=|iw&q=x"));
}

TEST(ServiceRequestsOverHttp, ThePeerReceivesTheRequestsAsComposed)
{
    ScriptedHttpPeer peer;
    peer.route("/ajax/services/language/detect", ScriptedAnswer::text(R"({"responseData":{"language":"de","isReliable":true}})"));
    peer.route("/ajax/services/language/translate", ScriptedAnswer::text(R"({"responseData":{"translatedText":"house"}})"));
    peer.route("/dictionary", ScriptedAnswer::text("<div \"dct-elb\">"));
    const auto curl = polyglade::test::makeTestCurl();
    ASSERT_NE(curl, nullptr);
    const auto where = locations(peer.hostAndPort());

    FetchStatus status = FetchStatus::noHandle;
    // requestDetection gets text that is already encoded, so the recorded target shows
    // Haus%20%C3%A4 and parameter("q") decodes it back to the original. The translation has an
    // empty source and so sends langpair |en.
    EXPECT_TRUE(isReliableDetection(requestDetection(curl.get(), where, urlEncodeText(utf8("Haus ä")), status)));
    EXPECT_EQ(status, FetchStatus::ok);
    EXPECT_EQ(translationOf(requestTranslation(curl.get(), where, "Haus", "", "en", status)), "house");
    EXPECT_EQ(requestDictionary(curl.get(), where, "Haus", "de", "en", status), "<div \"dct-elb\">");

    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].target, juce::String("/ajax/services/language/detect?v=1.0&key=") + serviceKey + "&q=Haus%20%C3%A4");
    EXPECT_EQ(requests[0].parameter("q"), utf8("Haus ä"));
    EXPECT_EQ(requests[1].parameter("langpair"), "|en");
    EXPECT_EQ(requests[2].parameter("langpair"), "de|en");
    EXPECT_EQ(requests[2].parameter("hl"), "en");
    // Each of the three requests carries the referer given by locations().
    for (const auto& request : requests)
        EXPECT_EQ(request.headers["referer"], "http://127.0.0.1:8765/");
}

TEST(ServiceRequestsOverHttp, WithoutALibcurlObjectThereIsNoHandle)
{
    FetchStatus status = FetchStatus::ok;
    // A null library pointer is enough to get empty text and the noHandle status.
    EXPECT_TRUE(requestTranslation(nullptr, locations("127.0.0.1:1"), "x", "", "en", status).isEmpty());
    EXPECT_EQ(status, FetchStatus::noHandle);
}

TEST(DetectionAnswers, AreReadByTheirMarkers)
{
    struct Case
    {
        juce::String answer;
        bool usable;
        bool reliable;
        const char* code;
    };
    // isReliable counts only when written exactly as "isReliable":true, so the third case, with a
    // blank after the colon, is usable but not reliable. A null responseData, an HTML page or
    // empty text yields neither flag and an empty code.
    const Case cases[] = {
        { R"({"responseData":{"language":"en","isReliable":true,"confidence":0.9},"responseStatus":200})", true, true, "en" },
        { R"({"responseData":{"language":"zh-CN","isReliable":false,"confidence":0.1}})", true, false, "zh-CN" },
        { R"({"responseData":{"language":"fr","isReliable": true}})", true, false, "fr" }, // blanks are not the marker
        { R"({"responseData":null,"responseDetails":"invalid key","responseStatus":403})", false, false, "" },
        { "<html><body>Not Found</body></html>", false, false, "" },
        { "", false, false, "" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(isDetectionAnswer(c.answer), c.usable) << c.answer;
        EXPECT_EQ(isReliableDetection(c.answer), c.reliable) << c.answer;
        EXPECT_EQ(detectedLanguageOf(c.answer), c.code) << c.answer;
    }
}

TEST(TranslationAnswers, AreReadByTheirMarkers)
{
    // detectedSourceLanguage is optional: without it the value still ends at its closing quote and
    // the detected code is empty. An answer with a null responseData is not a translation answer.
    const juce::String withSource = R"({"responseData":{"translatedText":"Hello world","detectedSourceLanguage":"de"},"responseDetails":null,"responseStatus":200})";
    EXPECT_TRUE(isTranslationAnswer(withSource));
    EXPECT_EQ(translationOf(withSource), "Hello world");
    EXPECT_EQ(detectedSourceLanguageOf(withSource), "de");

    const juce::String closedByBrace = R"({"responseData":{"translatedText":"Hallo"}})";
    EXPECT_EQ(translationOf(closedByBrace), "Hallo");
    EXPECT_EQ(detectedSourceLanguageOf(closedByBrace), "");

    const juce::String error = R"({"responseData":null,"responseDetails":"invalid translation language pair","responseStatus":400})";
    EXPECT_FALSE(isTranslationAnswer(error));
}

TEST(TranslationAnswers, AQuoteFollowedByACommaDoesNotEndTheText)
{
    // The raw value keeps its escapes, and an escaped quote followed by a comma or brace does not
    // end it; only the unescaped quote closing the JSON string does. translationOf then turns \"
    // into a plain quote.
    const juce::String answer = R"({"responseData":{"translatedText":"He said \"yes\", then \"no\"}, and left.","detectedSourceLanguage":"de"}})";
    EXPECT_EQ(translatedTextValue(answer), R"(He said \"yes\", then \"no\"}, and left.)");
    EXPECT_EQ(translationOf(answer), R"(He said "yes", then "no"}, and left.)");
    EXPECT_EQ(detectedSourceLanguageOf(answer), "de");
}

TEST(TranslationAnswers, AValueWithoutClosingQuoteRunsToTheEnd)
{
    // Without a closing quote the value runs to the end of the text, and a final backslash-quote
    // counts as escaped, so it stays in the value; text without the marker gives an empty value.
    EXPECT_EQ(translatedTextValue(R"({"translatedText":"cut off)"), "cut off");
    EXPECT_EQ(translatedTextValue(R"({"translatedText":"ends in a backslash\")"), R"(ends in a backslash\")");
    EXPECT_EQ(translatedTextValue("no value here"), "");
}

TEST(Unescaping, JsonEscapesThenHtmlEntities)
{
    struct Case
    {
        juce::String value;
        juce::String shown;
    };
    const Case cases[] = {
        { R"(I don\u0026#39;t)", "I don't" },
        { "I don't", "I don't" },
        { R"(\u0026quot;Haus\u0026quot;)", "\"Haus\"" },
        { R"(\"quoted\")", "\"quoted\"" },
        { "a~b ~", "a~b ~" },
        { R"(a\u003db)", "a=b" },
        { R"(Tom \u0026amp; Jerry)", "Tom & Jerry" },
        { R"(line\nbreak\ttab\rreturn)", "line\nbreak\ttab\rreturn" },
        { R"(back\\slash and \/ slash)", "back\\slash and / slash" },
        { R"(\u00e4\u00F6)", utf8("äö") },
        { R"(\ud83d\ude00!)", utf8("\xF0\x9F\x98\x80!") },
        { R"(\ud83d alone)", utf8("\xEF\xBF\xBD alone") },
        { "&#39;&quot;&amp;&lt;&gt;&apos;", "'\"&<>'" },
        { "&#228;&#x20AC;", utf8("ä€") },
        { "&amp;lt; stays one level", "&lt; stays one level" },
        { "Fish & chips &unknown; &#; &#xZZ;", "Fish & chips &unknown; &#; &#xZZ;" },
        { R"(\u0026#39)", "&#39" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(unescapeTranslation(c.value), c.shown) << c.value;
}

TEST(DictionaryPage, NumbersOnlyAcceptedEntries)
{
    // Only entries after the dct-elb marker count, and only when </span> is directly followed by
    // \n. The first span lies before the block and "home" has more text after it, so the list is
    // 1. house, 2. building.
    const juce::String page = "<span class=\"dct-tt\">before the block</span>\n"
                              "<div class=\"dct-elb\">\n"
                              "<span class=\"dct-tt\">house</span>\n"
                              "<span class=\"dct-tt\">home</span> <b>not at the line end</b>\n"
                              "<span class=\"dct-tt\">building</span>\n";
    EXPECT_EQ(parseDictionaryPage(page), "1. house\r\n2. building\r\n");
}

TEST(DictionaryPage, WithoutTheBlockOrEntriesItIsEmpty)
{
    EXPECT_EQ(parseDictionaryPage("<span class=\"dct-tt\">house</span>\n"), "");
    EXPECT_EQ(parseDictionaryPage("<div class=\"dct-elb\"></div>"), "");
    // A \r\n after the entry is not the bare \n the parser needs, and a span that is never closed
    // yields no entry.
    EXPECT_EQ(parseDictionaryPage("<div class=\"dct-elb\"><span class=\"dct-tt\">house</span>\r\n"), "");
    EXPECT_EQ(parseDictionaryPage("<div class=\"dct-elb\"><span class=\"dct-tt\">"), "");
    EXPECT_EQ(parseDictionaryPage(""), "");
}

TEST(DictionaryPage, EntitiesInEntriesAreDecoded)
{
    // The quoted marker alone, without a div, is enough to open the block; entities inside entries
    // are decoded, so &#246; becomes ö.
    const juce::String page = "\"dct-elb\"<span class=\"dct-tt\">Tom &amp; Jerry &quot;&#39;&#246;&quot;</span>\n";
    EXPECT_EQ(parseDictionaryPage(page), utf8("1. Tom & Jerry \"'ö\"\r\n"));
}

TEST(DictionaryPage, AnEntryMustFitItsLine)
{
    auto pageWith = [](const juce::StringArray& entries) {
        juce::String page = "\"dct-elb\"";
        for (auto& entry : entries)
            page << "<span class=\"dct-tt\">" << entry << "</span>\n";
        return page;
    };
    const auto x250 = juce::String::repeatedString("x", 250);
    const auto x251 = juce::String::repeatedString("x", 251);
    // A line, without its \r\n, may hold 253 characters: "1. " plus 250 fits, while 251 does not.
    // An entry that does not fit is dropped whole, never cut.
    EXPECT_EQ(parseDictionaryPage(pageWith({ x250 })), "1. " + x250 + "\r\n");
    EXPECT_EQ(parseDictionaryPage(pageWith({ x251 })), "");

    // With a two-digit number the line holds one character less.
    juce::StringArray entries;
    for (int i = 0; i < 9; ++i)
        entries.add("e" + juce::String(i + 1));
    const auto x249 = juce::String::repeatedString("y", 249);
    entries.add(x249);
    entries.add(x250);
    const auto list = parseDictionaryPage(pageWith(entries));
    // With "10. " the tenth entry may hold 249 characters (4 + 249 = 253); the 250-character entry
    // that would be eleventh is dropped.
    EXPECT_TRUE(list.endsWith("10. " + x249 + "\r\n"));
    EXPECT_FALSE(list.contains(x250));

    // Three-digit numbers keep working, with one character less again.
    juce::StringArray many;
    for (int i = 0; i < 99; ++i)
        many.add("m");
    many.add(juce::String::repeatedString("z", 248));
    many.add(juce::String::repeatedString("w", 249));
    const auto longList = parseDictionaryPage(pageWith(many));
    // With "100. " the limit falls to 248 (5 + 248 = 253), so the hundredth entry fits and the
    // 249-character one after it is dropped.
    EXPECT_TRUE(longList.endsWith("100. " + juce::String::repeatedString("z", 248) + "\r\n"));
    EXPECT_FALSE(longList.contains(juce::String::repeatedString("w", 249)));
}
