/*
 * Checks the query-string helpers. percentDecode must accept escapes in either hex case and turn
 * '+' into a space, and must reject a '%' that is not followed by two hex digits.
 * QueryString::parse must split a URL's query into named parameters and hand their values back
 * decoded, while a path with no query still parses.
 */
#include "QueryString.h"

#include <gtest/gtest.h>

using namespace polyglade;

TEST(QueryString, DecodesStrictly)
{
    // Every failing case has a '%' without two hex digits after it: at the end, with one digit,
    // with non-hex letters, or followed by another '%'.
    const struct
    {
        std::string in;
        bool ok;
        std::string out;
    } cases[] = {
        {"Hallo%20Welt%2E", true, "Hallo Welt."},
        {"a%2Db%5Fc", true, "a-b_c"},
        {"%C3%a4", true, "\xC3\xA4"},
        {"a+b", true, "a b"},
        {"%7C", true, "|"},
        {"", true, ""},
        {"%", false, ""},
        {"%4", false, ""},
        {"abc%", false, ""},
        {"%ZZ", false, ""},
        {"%G1", false, ""},
        {"%%41", false, ""},
    };
    for (const auto& c : cases)
    {
        std::string decoded;
        EXPECT_EQ(percentDecode(c.in, decoded), c.ok) << c.in;
        // The output is compared only on success; for failing input the test asserts nothing about
        // what decoded holds.
        if (c.ok)
        {
            EXPECT_EQ(decoded, c.out) << c.in;
        }
    }
}

TEST(QueryString, FindsParametersOfTheClientsUrls)
{
    std::string error;
    const auto translate = QueryString::parse(
        "/ajax/services/language/translate?v=1.0&key=K-1_x&q=Hallo%20Welt%2E&langpair=%7Cen", error);
    ASSERT_TRUE(translate);
    EXPECT_EQ(*translate->find("v"), "1.0");
    EXPECT_EQ(*translate->find("key"), "K-1_x");
    EXPECT_EQ(*translate->find("q"), "Hallo Welt.");
    EXPECT_EQ(*translate->find("langpair"), "|en");
    EXPECT_EQ(translate->find("missing"), nullptr);

    const auto dictionary = QueryString::parse("/dictionary?langpair=de|en&q=Haus&hl=en", error);
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(*dictionary->find("langpair"), "de|en");
    EXPECT_EQ(*dictionary->find("hl"), "en");

    // A bare name without '=' yields an empty value, an empty segment between '&&' is tolerated,
    // and the later q=second does not replace the first q.
    const auto flags = QueryString::parse("/x?q&&a=1&q=second", error);
    ASSERT_TRUE(flags);
    EXPECT_EQ(*flags->find("q"), "") << "the first occurrence counts";

    // A truncated escape makes parse fail and fill error, while a path without '?' still parses.
    EXPECT_FALSE(QueryString::parse("/x?q=%E", error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(QueryString::parse("/no-query", error));
}
