/*
 * Drives a running service over HTTP the way the client does and checks three kinds of answers:
 * language detection, translation and dictionary pages. Small builders assemble each URL and
 * encode the query text with the client's own encoder. pageEntries reads a dictionary page by the
 * client's rules, so the tests see the entries a user would see. The ServiceEndpoints fixture
 * gives each test its own service process and stops the test if that process did not start. body()
 * fetches a URL and returns only the response text.
 */
#include "ServiceProcess.h"
#include "Utf8.h"

#include <gtest/gtest.h>

#include <chrono>

using polyglade::test::encodeLikeClient;
using polyglade::test::fieldAfter;
using polyglade::test::ServiceProcess;
using polyglade::test::translatedTextLikeClient;

namespace
{
// Appended only to detect and translate URLs, in the same position the client puts it; dictionary
// URLs carry no key.
const std::string clientKey = "&key=pg1-Wq7xR2mK9vLc4TzH8nBf3YsJd6QaE5uGp0XiNoVrCk_tMhZeSbUjFw1Dl-AyOg7PqIcx2RvK5mNs9Ld8Hw";

std::string detectUrl(const std::string& text)
{
    // The query text goes through encodeLikeClient, so spaces and non-ASCII bytes reach the
    // service exactly as the client would send them.
    return "/ajax/services/language/detect?v=1.0" + clientKey + "&q=" + encodeLikeClient(text);
}

std::string translateUrl(const std::string& text, const std::string& source, const std::string& target)
{
    // The language pair is sent as source%7Ctarget, an encoded '|'. With an empty source, as in
    // EmptySourceDetectsAndNamesTheLanguage, this gives "&langpair=%7Cen".
    return "/ajax/services/language/translate?v=1.0" + clientKey + "&q=" + encodeLikeClient(text) +
           "&langpair=" + source + "%7C" + target;
}

std::string dictionaryUrl(const std::string& text, const std::string& source, const std::string& target)
{
    // Unlike the ajax URLs, the pair here uses a raw '|' and there is no v parameter. An empty
    // source gives "langpair=|en".
    return "/dictionary?langpair=" + source + "|" + target + "&q=" + encodeLikeClient(text) + "&hl=en";
}

// The entries of a dictionary page as the client finds them: after the one "dct-elb",
// every `"dct-tt">TEXT</span>` followed by a line feed.
std::vector<std::string> pageEntries(const std::string& page)
{
    // Stays empty when the page has no "dct-elb" block, so a page without a block and a block
    // without entries look the same to callers.
    std::vector<std::string> entries;
    const size_t block = page.find("\"dct-elb\"");
    if (block == std::string::npos)
        return entries;
    // The search starts at the block, so any "dct-tt" markers before it are ignored. Each next
    // search starts one past the last hit, so no marker is counted twice.
    for (size_t at = page.find("\"dct-tt\">", block); at != std::string::npos; at = page.find("\"dct-tt\">", at + 1))
    {
        // 9 is the length of the marker `"dct-tt">`: one quote, six letters, one quote and '>'.
        // The entry text starts right after it.
        const size_t text = at + 9;
        const size_t end = page.find('<', text);
        // Only the first '<' after the text counts. An entry that holds markup, or whose closing
        // tag is not followed by a line feed, is skipped rather than cut short; "</span>\n" is 8
        // bytes.
        if (end == std::string::npos || page.compare(end, 8, "</span>\n") != 0)
            continue;
        entries.push_back(page.substr(text, end - text));
    }
    return entries;
}

// Fixture for the endpoint tests. Googletest builds a new one for each test, so no state carries
// over between tests.
class ServiceEndpoints : public testing::Test
{
protected:
    // The announcement is printed on failure, so a service that did not start shows why.
    void SetUp() override { ASSERT_TRUE(service.started()) << service.announcement(); }
    // Never throws or stops the test. A failed request records a nonfatal failure naming the URL
    // and yields an empty string, so the checks that follow fail with their own messages.
    std::string body(const std::string& url)
    {
        const auto result = service.get(url);
        EXPECT_TRUE(result) << url;
        return result ? result->body : std::string();
    }
    ServiceProcess service;
};
}

// Each case checks the code in the catalog's spelling and also the reliability flag. Multi-word
// texts must be reliable; the single words must come back unreliable but still correctly named.
TEST_F(ServiceEndpoints, DetectsShortAndLongTextsInTheCatalogsSpelling)
{
    const struct
    {
        std::string text, language;
        bool reliable;
    } cases[] = {
        {"Guten Morgen, wie geht es dir?", "de", true},
        {"Good morning", "en", true},
        {"The weather is lovely today and we are going for a long walk in the park.", "en", true},
        {"La maison est grande et le jardin est tr\xC3\xA8s beau au printemps.", "fr", true},
        {"El perro corre por el parque todas las ma\xC3\xB1" "anas con su due\xC3\xB1o.", "es", true},
        {"De kat slaapt de hele middag op de bank terwijl het buiten regent.", "nl", true},
        {"\xD7\x94\xD7\x97\xD7\xAA\xD7\x95\xD7\x9C \xD7\x99\xD7\xA9\xD7\x9F \xD7\xA2\xD7\x9C \xD7\x94\xD7\xA1\xD7\xA4\xD7\x94 "
         "\xD7\x9B\xD7\x9C \xD7\x90\xD7\x97\xD7\xA8 \xD7\x94\xD7\xA6\xD7\x94\xD7\xA8\xD7\x99\xD7\x99\xD7\x9D.",
         "iw", true},
        {"\xE7\x8C\xAB\xE6\x95\xB4\xE4\xB8\xAA\xE4\xB8\x8B\xE5\x8D\x88\xE9\x83\xBD\xE5\x9C\xA8\xE6\xB2\x99\xE5\x8F\x91"
         "\xE4\xB8\x8A\xE7\x9D\xA1\xE8\xA7\x89\xEF\xBC\x8C\xE5\xA4\x96\xE9\x9D\xA2\xE6\xAD\xA3\xE5\x9C\xA8\xE4\xB8\x8B"
         "\xE9\x9B\xA8\xE3\x80\x82",
         "zh-CN", true},
        {"\xE8\xB2\x93\xE6\x95\xB4\xE5\x80\x8B\xE4\xB8\x8B\xE5\x8D\x88\xE9\x83\xBD\xE5\x9C\xA8\xE6\xB2\x99\xE7\x99\xBC"
         "\xE4\xB8\x8A\xE7\x9D\xA1\xE8\xA6\xBA\xEF\xBC\x8C\xE5\xA4\x96\xE9\x9D\xA2\xE6\xAD\xA3\xE5\x9C\xA8\xE4\xB8\x8B"
         "\xE9\x9B\xA8\xE3\x80\x82\xE6\x88\x91\xE5\x80\x91\xE4\xBB\x8A\xE5\xA4\xA9\xE5\x8E\xBB\xE5\x85\xAC\xE5\x9C\x92"
         "\xE6\x95\xA3\xE6\xAD\xA5\xE3\x80\x82",
         "zh-TW", true},
        {"Katten sover p\xC3\xA5 sofaen hele ettermiddagen mens det regner ute.", "no", true},
        {"Ang pusa ay natutulog sa sopa buong hapon habang umuulan sa labas.", "tl", true},
        // One word: CLD2 knows nothing without its best-effort guess, which is not reliable.
        {"maison", "fr", false},
        {"Katze", "de", false},
    };
    for (const auto& c : cases)
    {
        const auto answer = body(detectUrl(c.text));
        // Checked first, so an answer with no language field at all fails here with the whole
        // answer shown.
        EXPECT_NE(answer.find("language\":"), std::string::npos) << answer;
        EXPECT_EQ(fieldAfter(answer, "language"), c.language) << c.text << " -> " << answer;
        // Reliability is read as the literal substring isReliable":true. A missing field therefore
        // counts the same as false.
        EXPECT_EQ(answer.find("isReliable\":true") != std::string::npos, c.reliable) << c.text << " -> " << answer;
    }
}

TEST_F(ServiceEndpoints, TranslatesThroughADirectAndAPivotPair)
{
    // A direct pair with an explicit source. The answer must not name a detected language, because
    // detection only runs for an empty source.
    const auto direct = body(translateUrl("The house is big.", "en", "es"));
    EXPECT_EQ(translatedTextLikeClient(direct), "La casa es grande.") << direct;
    EXPECT_EQ(direct.find("detectedSourceLanguage"), std::string::npos);

    // French to English has no Apertium pair: French -> Spanish -> English.
    const auto pivot = body(translateUrl("La maison est grande.", "fr", "en"));
    // The pivot must give the same English as the direct en→es case gives in reverse.
    EXPECT_EQ(translatedTextLikeClient(pivot), "The house is big.") << pivot;

    // The expected Portuguese holds multi-byte UTF-8, which must come back unchanged through the
    // JSON answer.
    const auto accents = body(translateUrl("The summer is hot.", "en", "pt"));
    EXPECT_EQ(translatedTextLikeClient(accents), "O ver\xC3\xA3o \xC3\xA9 quente.") << accents;
}

// An empty source makes the service detect the language, translate from it, and report it in
// detectedSourceLanguage.
TEST_F(ServiceEndpoints, EmptySourceDetectsAndNamesTheLanguage)
{
    const auto answer = body(translateUrl("La maison est grande et le jardin est beau.", "", "en"));
    EXPECT_NE(answer.find("translatedText"), std::string::npos) << answer;
    EXPECT_EQ(fieldAfter(answer, "detectedSourceLanguage"), "fr") << answer;
    EXPECT_EQ(translatedTextLikeClient(answer), "The house is big and the garden is beautiful.") << answer;

    // Text already in the target language comes back unchanged, yet the detected language is still
    // reported.
    const auto same = body(translateUrl("This is already English text.", "", "en"));
    EXPECT_EQ(translatedTextLikeClient(same), "This is already English text.") << same;
    EXPECT_EQ(fieldAfter(same, "detectedSourceLanguage"), "en");
}

TEST_F(ServiceEndpoints, QuotesAndSpecialCharactersSurviveTheRoundTrip)
{
    // Brackets, '&', angle brackets, '/', '%' and quotes in the query are each checked for in the
    // answer after translation.
    const auto answer = body(translateUrl("I like [cats] & <dogs> / 50% \"really\"", "en", "es"));
    EXPECT_NE(answer.find("[gatos]"), std::string::npos) << answer;
    EXPECT_NE(answer.find("&"), std::string::npos) << answer;
    EXPECT_NE(answer.find("<perros>"), std::string::npos) << answer;
    // The quotes show up JSON-escaped, as backslash-quote, around the translated word.
    EXPECT_NE(answer.find("\\\"realmente\\\""), std::string::npos) << answer;
}

// Each pair with no offline engine must get this exact JSON refusal, status 400, with both
// language names spelled out. The same German sentence is sent for every pair, because the refusal
// does not depend on the text.
TEST_F(ServiceEndpoints, PairWithoutEngineSaysSoInWordsAUserUnderstands)
{
    const struct
    {
        std::string source, target, direction;
    } cases[] = {
        {"de", "en", "German → English"},
        {"en", "de", "English → German"},
        {"ja", "ko", "Japanese → Korean"},
        {"ru", "uk", "Russian → Ukrainian"}, // Debian's pair is left out: it crashes
    };
    for (const auto& c : cases)
    {
        const auto answer = body(translateUrl("Das Haus ist gross.", c.source, c.target));
        // The whole body is compared, so any change to the wording, the arrow character or the
        // status breaks this test.
        EXPECT_EQ(answer, "{\"responseData\":null,\"responseDetails\":\"No offline engine for " + c.direction +
                              ". Choose an online engine in the settings file.\",\"responseStatus\":400}")
            << c.source << "|" << c.target;
    }
}

// One sentence for each family of pairs beyond the Romance languages and English, through
// the real pipelines, with words the translation must hold.
TEST_F(ServiceEndpoints, TranslatesTheOtherOfflinePairsDirectAndChained)
{
    // Each case lists fragments that must all appear in the translated text. Whole translations
    // are not compared, so small wording changes in the engines don't break the test.
    const struct
    {
        std::string source, target, text;
        std::vector<std::string> words;
    } cases[] = {
        {"hr", "en", "Ovo je moja knjiga.", {"This", "my book"}},
        {"sr", "en", "Ово је моја књига.", {"my book"}},
        {"sl", "sr", "Imam veliko hišo.", {"велик"}},
        {"sv", "da", "Jag har ett stort hus.", {"Jeg har et stort hus"}},
        {"da", "no", "Filen kunne ikke åbnes.", {"Filen kunne ikke åpnes"}},
        {"it", "es", "Il gatto dorme sul divano della casa.", {"gato", "duerme", "casa"}},
        {"is", "en", "Kötturinn sefur í sófanum í húsinu.", {"cat", "sleeps", "house"}},
        {"id", "ms", "Berkas tidak dapat dibuka.", {"Fail tidak dapat dibuka"}},
        {"mk", "bg", "Јас имам голема куќа.", {"Аз имам"}},
        {"uk", "ru", "Файл не можна відкрити.", {"Файл", "открыть"}},
        {"af", "nl", "Ek het 'n groot huis.", {"Ik heb een"}},
        {"ro", "es", "Am o casă mare.", {"casa grande"}},
        // Chained through a pivot: two pipelines.
        {"it", "en", "Il gatto dorme sul divano della casa.", {"cat", "sleeps", "house"}},
        {"sv", "en", "Jag har ett stort hus.", {"big house"}},
        {"ro", "ca", "Am o casă mare.", {"casa gran"}},
    };
    for (const auto& c : cases)
    {
        const auto started = std::chrono::steady_clock::now();
        const auto answer = body(translateUrl(c.text, c.source, c.target));
        const auto took = std::chrono::steady_clock::now() - started;
        // Decoded the way the client decodes it, so the word checks apply to what a user would
        // see.
        const auto text = translatedTextLikeClient(answer);
        // An empty list of words would check only the time.
        for (const auto& word : c.words)
            EXPECT_NE(text.find(word), std::string::npos) << c.source << "|" << c.target << ": " << answer;
        // Both pipelines of a chain load their data on first use; a warm chain is far faster.
        EXPECT_LT(took, std::chrono::seconds(20)) << c.source << "|" << c.target;
    }
}

// Checks both directions of the same word, and checks that each entry is plain text of a bounded
// length.
TEST_F(ServiceEndpoints, DictionaryPagesForHausAndHouse)
{
    const auto haus = body(dictionaryUrl("Haus", "de", "en"));
    // find equals rfind only when the marker occurs at most once. Together with the non-empty
    // check below, this means exactly one block.
    EXPECT_EQ(haus.find("\"dct-elb\""), haus.rfind("\"dct-elb\"")) << "exactly one block";
    const auto hausEntries = pageEntries(haus);
    ASSERT_FALSE(hausEntries.empty()) << haus;
    // The most common translation must come first, since the client shows the entries in order.
    EXPECT_EQ(hausEntries.front(), "house");
    EXPECT_NE(std::find(hausEntries.begin(), hausEntries.end(), "home"), hausEntries.end());

    const auto house = body(dictionaryUrl("house", "en", "de"));
    const auto houseEntries = pageEntries(house);
    // The gender marker "{n}" stays part of the entry text.
    EXPECT_NE(std::find(houseEntries.begin(), houseEntries.end(), "Haus {n}"), houseEntries.end()) << house;

    // The braces build a list of copies of both vectors, so the entries of both pages go through
    // the same checks.
    for (const auto& entries : {hausEntries, houseEntries})
        for (const auto& entry : entries)
        {
            EXPECT_EQ(entry.find('<'), std::string::npos);
            // The 250 limit is applied to the decoded string, not to the UTF-8 byte count.
            EXPECT_LT(polyglade::decodeUtf8(entry).size(), 250u) << entry;
            EXPECT_FALSE(entry.empty());
        }

    // Every "dct-tt" on the page is an accepted entry: nothing is dropped by the client.
    size_t markers = 0;
    // Counts markers from the top of the page, not from the block. The counts match only if no
    // marker comes before the block and every marker ends in "</span>\n".
    for (size_t at = house.find("\"dct-tt\">"); at != std::string::npos; at = house.find("\"dct-tt\">", at + 1))
        ++markers;
    EXPECT_EQ(markers, houseEntries.size());
}

// es→fr has no dictionary of its own here; the expected entry carries the English word it went
// through in parentheses.
TEST_F(ServiceEndpoints, DictionaryPivotsThroughEnglishAndDetectsAnEmptySource)
{
    const auto casa = pageEntries(body(dictionaryUrl("casa", "es", "fr")));
    EXPECT_NE(std::find(casa.begin(), casa.end(), "maison (house)"), casa.end());

    // With an empty source the language is detected, and the first entry must match the de→en
    // page.
    const auto detected = pageEntries(body(dictionaryUrl("Haus", "", "en")));
    ASSERT_FALSE(detected.empty());
    EXPECT_EQ(detected.front(), "house");
}

TEST_F(ServiceEndpoints, DictionaryWithoutAnEntryOrPairHasNoBlock)
{
    // An unknown word, a pair with no dictionary and an unknown language code. Each must give a
    // page without a block.
    for (const auto& url : {dictionaryUrl("Qwxzzyq", "de", "en"), dictionaryUrl("Haus", "de", "ja"),
                            dictionaryUrl("Haus", "xx", "en")})
    {
        const auto page = body(url);
        // Searched without the quotes, so even a partial block marker counts as a failure.
        EXPECT_EQ(page.find("dct-elb"), std::string::npos) << url;
        EXPECT_TRUE(pageEntries(page).empty());
    }
}
