/*
 * Checks the service's answer builders: JSON and HTML escaping, the detection, translation and
 * error JSON bodies, the clipping of long dictionary entries, the dictionary HTML page and the
 * version line. Several checks read an answer through the test helpers translatedTextLikeClient
 * and fieldAfter, so the text is judged as the client will cut it out. Entry lengths are counted
 * in decoded code points of the HTML-escaped form and compared with maxEntryLength.
 */
#include "ServiceAnswers.h"
#include "ServiceProcess.h"
#include "Utf8.h"

#include <gtest/gtest.h>

using namespace polyglade;

TEST(ServiceAnswers, JsonEscapingIsStandard)
{
    const struct
    {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"back\\slash", "back\\\\slash"},
        {"two\nlines\r\tx", "two\\nlines\\r\\tx"},
        {std::string("bell\x07", 5), "bell\\u0007"},
        {"gro\xC3\x9F \xE2\x80\x94 \xE4\xB8\xAD", "gro\xC3\x9F \xE2\x80\x94 \xE4\xB8\xAD"}, // UTF-8 stays
        {"a&b<c>='d'", "a&b<c>='d'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jsonEscape(c.in), c.out) << c.in;
}

TEST(ServiceAnswers, HtmlEscapingCoversTheFiveCharacters)
{
    EXPECT_EQ(htmlEscape("a&b <i>\"x\" 'y'"), "a&amp;b &lt;i&gt;&quot;x&quot; &#39;y&#39;");
    EXPECT_EQ(htmlEscape("Stra\xC3\x9F" "e"), "Stra\xC3\x9F" "e");
}

TEST(ServiceAnswers, DetectionAnswerCarriesTheClientsMarkers)
{
    // The whole body is pinned exactly, so the field order and the number formatting (0.97 written
    // as 0.97) are part of what is checked.
    const auto reliable = detectionAnswer("de", true, 0.97);
    EXPECT_EQ(reliable, "{\"responseData\":{\"language\":\"de\",\"isReliable\":true,\"confidence\":0.97},"
                        "\"responseDetails\":null,\"responseStatus\":200}");
    const auto unsure = detectionAnswer("zh-TW", false, 0.5);
    EXPECT_NE(unsure.find("language\":\"zh-TW\""), std::string::npos);
    // An unreliable detection must not carry isReliable:true; whether it writes false or leaves
    // the field out is left open here.
    EXPECT_EQ(unsure.find("isReliable\":true"), std::string::npos);
}

TEST(ServiceAnswers, TranslationTextIsWhatTheClientCutsOut)
{
    const struct
    {
        std::string text, detected;
    } cases[] = {
        {"La casa es grande.", ""},
        {"La casa es grande.", "en"},
        {"path C:\\temp", ""},
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "fr"},
        {"a, b; c}", ""},
    };
    for (const auto& c : cases)
    {
        // The detectedSourceLanguage field must be present exactly when a language is passed. The
        // cut-out text must equal the JSON-escaped input even when it holds backslashes, braces,
        // commas or semicolons.
        const auto answer = translationAnswer(c.text, c.detected);
        EXPECT_EQ(test::translatedTextLikeClient(answer), jsonEscape(c.text)) << answer;
        EXPECT_EQ(test::fieldAfter(answer, "detectedSourceLanguage"), c.detected) << answer;
        EXPECT_EQ(answer.find("detectedSourceLanguage") == std::string::npos, c.detected.empty());
    }
}

TEST(ServiceAnswers, AmpersandsInTranslationsAreEscapedForTheClientsEntityDecoding)
{
    // Every '&' gains amp; even when it already starts an entity, so a single entity decoding by
    // the client restores the input as given; '<' is left as it is.
    const auto answer = translationAnswer("AT&amp;T <b> & &#39;", "");
    EXPECT_EQ(test::translatedTextLikeClient(answer), "AT&amp;amp;T <b> &amp; &amp;#39;") << answer;
}

TEST(ServiceAnswers, UnsupportedPairAnswerIsTheOldApisOwn)
{
    EXPECT_EQ(errorAnswer("invalid translation language pair", 400),
              "{\"responseData\":null,\"responseDetails\":\"invalid translation language pair\","
              "\"responseStatus\":400}");
    EXPECT_NE(errorAnswer("say \"no\"", 403).find("\"responseDetails\":\"say \\\"no\\\"\""), std::string::npos);
}

TEST(ServiceAnswers, LongEntriesAreClippedBeforeTheClientsLimit)
{
    const std::string shortText = "house, home";
    EXPECT_EQ(clipEntryText(shortText), shortText);

    // Sixty items of seven or eight characters each pass the limit, so the clip must shorten the
    // text, end it with an ellipsis and leave no ", " just before it.
    std::string longText;
    for (int i = 0; i < 60; ++i)
        longText += "word" + std::to_string(i) + ", ";
    const auto clipped = clipEntryText(longText);
    const auto chars = decodeUtf8(htmlEscape(clipped));
    EXPECT_LE(chars.size(), maxEntryLength);
    EXPECT_EQ(chars.back(), U'\u2026');
    EXPECT_EQ(clipped.find(", \xE2\x80\xA6"), std::string::npos) << "cut after a whole item";

    // Escaping makes "&" five characters long; the limit counts the escaped form, and the
    // cut never splits an entity or a UTF-8 sequence.
    const std::string ampersands(300, '&');
    // The 300 ampersands escape to 1500 characters; the clipped and escaped text must still fit
    // and must end in a whole &amp; followed by the ellipsis.
    const auto clippedAmp = htmlEscape(clipEntryText(ampersands));
    EXPECT_LE(decodeUtf8(clippedAmp).size(), maxEntryLength);
    EXPECT_TRUE(clippedAmp.ends_with("&amp;\xE2\x80\xA6"));
    // 300 two-byte sequences make the cut fall among multi-byte characters; the result must still
    // be valid UTF-8.
    const std::string umlauts = [] {
        std::string s;
        for (int i = 0; i < 300; ++i)
            s += "\xC3\xA4";
        return s;
    }();
    EXPECT_TRUE(isValidUtf8(clipEntryText(umlauts)));
}

TEST(ServiceAnswers, DictionaryPageHasOneBlockAndOneMarkedLinePerSense)
{
    const std::vector<std::string> senses = {"house {n}", "home <b>", std::string(400, 'x')};
    const auto page = dictionaryPage("Haus", "de", "en", senses);

    // find and rfind agree only when dct-elb occurs at most once, and the next line makes sure it
    // occurs at all.
    EXPECT_EQ(page.find("\"dct-elb\""), page.rfind("\"dct-elb\""));
    ASSERT_NE(page.find("\"dct-elb\""), std::string::npos);
    size_t count = 0;
    for (size_t at = page.find("\"dct-tt\">"); at != std::string::npos; at = page.find("\"dct-tt\">", at + 1))
    {
        ++count;
        // 9 is the length of "dct-tt"> (quote, six letters, quote, '>'), so text points at the
        // first character of the sense.
        const size_t text = at + 9;
        const size_t end = page.find('<', text);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(page.compare(end, 8, "</span>\n"), 0);
        // The 400-character sense must show up shorter than 250 code points, so entries are
        // clipped on the page as well.
        EXPECT_LT(decodeUtf8(page.substr(text, end - text)).size(), 250u);
    }
    EXPECT_EQ(count, senses.size());
    EXPECT_NE(page.find("\"dct-tt\">home &lt;b&gt;</span>\n"), std::string::npos);

    // With no senses the page holds neither the block nor any sense line.
    const auto empty = dictionaryPage("Xyzzy", "de", "en", {});
    EXPECT_EQ(empty.find("dct-elb"), std::string::npos);
    EXPECT_EQ(empty.find("dct-tt"), std::string::npos);
}

TEST(ServiceAnswers, VersionAnswerHasTheTwoFields)
{
    // The answer must begin with the version field and carry the MD5 field. A signature field
    // appears only when a signature is passed: after MD5, with the line ending in a comma and a
    // newline.
    const auto answer = versionAnswer("1.62", "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(answer.find("v=1.62,"), 0u);
    EXPECT_NE(answer.find("MD5=0123456789abcdef0123456789abcdef"), std::string::npos);
    EXPECT_EQ(answer.find("SIG="), std::string::npos) << "an unsigned release has no signature field";

    const std::string signature(128, 'a');
    EXPECT_EQ(versionAnswer("1.70", "0123456789abcdef0123456789abcdef", signature),
              "v=1.70,MD5=0123456789abcdef0123456789abcdef,SIG=" + signature + ",\n")
        << "the signature comes after the fields older clients read";
}
