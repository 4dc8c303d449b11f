/*
 * Checks how right-to-left text is turned from logical into visual order through an installed
 * VisualOrderSource, and how visual-order sentences are reordered for display. It also checks the
 * font-height and language-name helpers used for right-to-left interfaces. toVisualOrder uses
 * whatever source setVisualOrderSource installed last. Tests that need a real conversion load the
 * system FriBidi through test::SystemFribidi, and the failure test clears the source before its
 * local sources go out of scope.
 */
#include "presentation/RightToLeftText.h"
#include "catalog/Utf16Order.h"
#include "support/SystemFribidi.h"
#include <gtest/gtest.h>

using namespace polyglade;

namespace
{
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

// A stand-in for FriBidi that reports failure.
struct FailingSource : VisualOrderSource
{
    // Returns 0 without touching the output, which toVisualOrder must treat as failure and answer
    // with an empty string.
    static signed char fail(const std::uint32_t*, int, std::uint32_t*, std::uint32_t*, int*, int*, signed char*)
    {
        return 0;
    }
    FribidiLog2Vis visualOrderFunction() const override { return &fail; }
};

struct UnboundSource : VisualOrderSource
{
    // A source whose function was never bound: the null pointer must also give an empty result.
    FribidiLog2Vis visualOrderFunction() const override { return nullptr; }
};

// True when every surrogate in the UTF-16 form is part of a well-formed pair.
bool surrogatesArePaired(const std::u16string& units)
{
    for (size_t i = 0; i < units.size(); ++i)
    {
        auto u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF)
        {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return false;
            // Skips the low half that was just checked.
            ++i;
        }
        else if (u >= 0xDC00 && u <= 0xDFFF)
        {
            return false;
        }
    }
    return true;
}
}

TEST(ToVisualOrder, IsEmptyWithoutAWorkingSource)
{
    const auto hebrew = utf8("שלום");
    setVisualOrderSource(nullptr);
    EXPECT_EQ(toVisualOrder(hebrew), "");

    UnboundSource unbound;
    setVisualOrderSource(&unbound);
    EXPECT_EQ(toVisualOrder(hebrew), "");

    FailingSource failing;
    setVisualOrderSource(&failing);
    EXPECT_EQ(toVisualOrder(hebrew), "");
    // The sources installed above are locals, so the pointer is cleared before they are destroyed.
    setVisualOrderSource(nullptr);
}

TEST(ToVisualOrder, ConvertsRightToLeftParagraphs)
{
    test::SystemFribidi fribidi;
    ASSERT_TRUE(fribidi.loaded());

    struct Case
    {
        const char* logical;
        const char* visual;
    };
    const Case cases[] = {
        // Hebrew has no joining forms: the visual string is the reversal.
        { "שלום עולם", "םלוע םולש" },
        { "שלום. עולם.", ".םלוע .םולש" },
        // Digits and Latin keep their own direction inside the right-to-left paragraph, and
        // Arabic letters come back in their presentation forms (alef final, beh medial, hah
        // initial, reh final, meem initial).
        { "مرحبا 2024 JUCE", "JUCE 2024 \xEF\xBA\x8E\xEF\xBA\x92\xEF\xBA\xA3\xEF\xBA\xAE\xEF\xBB\xA3" },
        // Characters beyond U+FFFF stay whole: a mathematical letter and an emoji.
        { "שלום \xF0\x9D\x90\x80 עולם", "םלוע \xF0\x9D\x90\x80 םולש" },
        { "אב\xF0\x9F\x98\x80גד", "דג\xF0\x9F\x98\x80בא" },
        { "", "" },
    };
    for (const auto& c : cases)
    {
        auto visual = toVisualOrder(utf8(c.logical));
        EXPECT_EQ(visual, utf8(c.visual)) << c.logical;
        // Reordering by code point must not split a character above U+FFFF into separate halves.
        EXPECT_TRUE(surrogatesArePaired(toUtf16Units(visual))) << c.logical;
    }
}

TEST(ReorderSentencesForDisplay, ReversesEachSentenceAndKeepsTheirOrder)
{
    struct Case
    {
        const char* visual;
        const char* display;
    };
    // In visual order a sentence mark stands at a sentence's left end, so each mark begins a new
    // piece. The pieces come out in reverse order with their characters untouched: "abc.def?ghi"
    // splits into "abc", ".def" and "?ghi", giving "?ghi.defabc". A colon counts as a mark too.
    const Case cases[] = {
        { "", "" },
        { "abc", "abc" },
        { "abc.def.", "..defabc" },
        { "abc.def?ghi", "?ghi.defabc" },
        // The full-width and Arabic marks end sentences too.
        { "ab\xE3\x80\x82" "cd\xD8\x9F" "ef", "\xD8\x9F" "ef\xE3\x80\x82" "cdab" },
        { "a!b:c", ":c!ba" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(reorderSentencesForDisplay(utf8(c.visual)), utf8(c.display)) << c.visual;
}

TEST(ReorderSentencesForDisplay, PutsTheFirstHebrewSentenceFirst)
{
    test::SystemFribidi fribidi;
    ASSERT_TRUE(fribidi.loaded());

    // Each sentence in visual order with its mark at its left end, the first one first.
    EXPECT_EQ(reorderSentencesForDisplay(toVisualOrder(utf8("שלום. עולם."))), utf8(".םולש.םלוע "));
    EXPECT_EQ(reorderSentencesForDisplay(toVisualOrder(utf8("אב. גד? הו!"))), utf8(".בא?דג !וה "));
}

TEST(FontHeightFor, FollowsTheFontAndTheInterfaceDirection)
{
    struct Case
    {
        const char* interfaceLanguage;
        const char* font;
        bool applyScale;
        float scale;
        float height;
    };
    // The base height is 17. Mangal has 22 and Angsana New 28, with font names compared regardless
    // of case. Times New Roman gets 19, but only when the interface language matches a
    // right-to-left name exactly, so "arabic" stays at 17. The scale counts only when applyScale
    // is set: Mangal at 1.5 gives 33, and Urdu at 0.5 gives 9.5.
    const Case cases[] = {
        { "English", "Century Gothic", false, 1.0f, 17.0f },
        { "English", "Century Gothic", true, 2.0f, 34.0f },
        { "English", "mangal", true, 1.5f, 33.0f },
        { "English", "MANGAL", false, 3.0f, 22.0f },
        { "English", "Angsana New", true, 1.0f, 28.0f },
        { "Hebrew", "angsana new", false, 1.0f, 28.0f },
        { "English", "Times New Roman", false, 1.0f, 17.0f },
        { "Arabic", "Times New Roman", false, 1.0f, 19.0f },
        { "Urdu", "times new roman", true, 0.5f, 9.5f },
        { "arabic", "Times New Roman", false, 1.0f, 17.0f },
        { "Yiddish", "SimHei", false, 1.0f, 17.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(fontHeightFor(c.interfaceLanguage, c.font, c.applyScale, c.scale), c.height)
            << c.interfaceLanguage << " / " << c.font;
}

TEST(InterfaceFontFactor, DependsOnTheFontOnly)
{
    // Only Mangal and Angsana New get a factor, matched regardless of case; other fonts get 1.
    EXPECT_FLOAT_EQ(interfaceFontFactorFor("mangal"), 0.85f);
    EXPECT_FLOAT_EQ(interfaceFontFactorFor("Mangal"), 0.85f);
    EXPECT_FLOAT_EQ(interfaceFontFactorFor("ANGSANA NEW"), 0.65f);
    EXPECT_FLOAT_EQ(interfaceFontFactorFor("Century Gothic"), 1.0f);
    EXPECT_FLOAT_EQ(interfaceFontFactorFor(""), 1.0f);
}

TEST(IsRightToLeftLanguageName, ComparesExactly)
{
    for (auto* name : { "Arabic", "Persian", "Hebrew", "Urdu", "Yiddish" })
        EXPECT_TRUE(isRightToLeftLanguageName(name)) << name;
    // Case and a trailing space both break the match.
    for (auto* name : { "arabic", "English", "Chinese Traditional", "", "Hebrew " })
        EXPECT_FALSE(isRightToLeftLanguageName(name)) << name;
}
