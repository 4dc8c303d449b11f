/*
 * Tests the catalog of translation source and target languages. Entry 0 is an automatic choice
 * pinned at the top, followed by 52 languages sorted by the UTF-16 code units of their display
 * names, which come from the current JUCE mappings or stay German without any. Each entry pairs a
 * display name with an English name, a service code and a font, and build() writes a Font_ setting
 * for each language. The catalog reads the target position from an int it is given, so changing
 * that int changes what targetFont() and isTargetRightToLeft() report.
 */
#include "catalog/CGoogleLangCatalog.h"
#include "catalog/Utf16Order.h"
#include "support/MiniTranslations.h"
#include <gtest/gtest.h>

using namespace polyglade;
using polyglade::test::utf8;

namespace
{
struct Catalog
{
    juce::PropertySet settings;
    // The target position; RightToLeftTargets and the font test change it directly and the
    // catalog's answers follow.
    int target = 0;
    // Declared after settings and target so both exist when the catalog is built from them.
    CGoogleLangCatalog catalog { settings, target };

    // Built at once, so a test must install its mappings before creating the fixture.
    Catalog() { catalog.build(); }

    juce::StringArray displayNames() const
    {
        juce::StringArray names;
        for (int i = 0; i < catalog.getNumEntries(); ++i)
            names.add(catalog.getEntry(i)->displayName);
        return names;
    }
};

juce::StringArray utf8Names(std::initializer_list<const char*> names)
{
    juce::StringArray result;
    for (auto* name : names)
        result.add(utf8(name));
    return result;
}

void expectSortedByUtf16(const juce::StringArray& names)
{
    // Starts at 2: entry 0, the automatic choice, stays first whatever its name, so it is left out
    // of the comparison.
    for (int i = 2; i < names.size(); ++i)
        EXPECT_LT(compareUtf16(names[i - 1], names[i]), 0) << names[i - 1] << " / " << names[i];
}
}

TEST(TranslationCatalog, GermanInterfaceOrder)
{
    test::CurrentMappingsReset reset;
    // No mapping: the display names are German.
    juce::LocalisedStrings::setCurrentMappings(nullptr);
    Catalog c;

    ASSERT_EQ(c.catalog.getNumEntries(), 53);
    auto names = c.displayNames();
    // UTF-16 order puts "Chinesisch traditionell" before "vereinfacht" and "Deutsch" before
    // "Dänisch".
    EXPECT_EQ(juce::StringArray(names.begin(), 10),
              utf8Names({ "Automatisch", "Afrikaans", "Albanisch", "Arabisch", "Bulgarisch", "Chinesisch traditionell",
                          "Chinesisch vereinfacht", "Deutsch", "Dänisch", "Englisch" }));
    EXPECT_EQ(juce::StringArray(names.end() - 3, 3), utf8Names({ "Vietnamesisch", "Walisisch", "Weißrussisch" }));
    expectSortedByUtf16(names);

    EXPECT_EQ(c.catalog.automaticIndex(), 0);
    EXPECT_EQ(c.catalog.codeAt(0), "");
    // The automatic entry has an empty code and placeholder English and font names.
    EXPECT_EQ(c.catalog.getEntry(0)->englishName, "NO_TARGET");
    EXPECT_EQ(c.catalog.getEntry(0)->fontName, "NO_TARGET_FONT");
}

TEST(TranslationCatalog, EnglishInterfaceOrder)
{
    test::CurrentMappingsReset reset;
    // The second argument, true, makes JUCE ignore case in the keys.
    juce::LocalisedStrings::setCurrentMappings(new juce::LocalisedStrings(test::englishMiniTranslation(), true));
    Catalog c;

    ASSERT_EQ(c.catalog.getNumEntries(), 53);
    auto names = c.displayNames();
    EXPECT_EQ(juce::StringArray(names.begin(), 8),
              utf8Names({ "Automatic", "Afrikaans", "Albanian", "Arabic", "Belarusian", "Bulgarian", "Catalan",
                          "Croatian" }));
    EXPECT_EQ(juce::StringArray(names.end() - 3, 3), utf8Names({ "Vietnamese", "Welsh", "Yiddish" }));
    expectSortedByUtf16(names);
    // Lookup by display name uses the current mapping's names only, so the German name is not
    // found.
    EXPECT_EQ(c.catalog.indexOfDisplayName("Traditional Chinese"), c.catalog.findCode("zh-TW"));
    EXPECT_EQ(c.catalog.indexOfDisplayName("Chinesisch traditionell"), -1);
}

TEST(TranslationCatalog, SortsByUtf16CodeUnitsNotCodePoints)
{
    // U+1D400 is a surrogate pair (D835 DC00) in UTF-16, so it sorts before U+FF21, although
    // its code point is larger.
    const auto mathA = utf8("\xF0\x9D\x90\x80");
    const auto fullWidthA = utf8("\xEF\xBC\xA1");
    EXPECT_LT(compareUtf16(mathA, fullWidthA), 0);
    // The plain compare gives the opposite order, so it cannot decide the catalog's order.
    EXPECT_GT(mathA.compare(fullWidthA), 0);

    test::CurrentMappingsReset reset;
    juce::String file = "language: Test\n";
    file << "\"Afrikaans\" = \"" << fullWidthA << "\"\n"
         << "\"Albanisch\" = \"" << mathA << "\"\n";
    juce::LocalisedStrings::setCurrentMappings(new juce::LocalisedStrings(file, true));
    Catalog c;

    // Both sort after every Latin name; the surrogate pair first.
    EXPECT_EQ(c.catalog.getEntry(51)->englishName, "Albanian");
    EXPECT_EQ(c.catalog.getEntry(52)->englishName, "Afrikaans");
}

TEST(TranslationCatalog, ServiceCodes)
{
    test::CurrentMappingsReset reset;
    juce::LocalisedStrings::setCurrentMappings(nullptr);
    Catalog c;

    // Service codes differ from locale codes for some languages: Hebrew is "iw" and Filipino "tl",
    // so "he" and the bare "zh" find nothing.
    const std::pair<const char*, const char*> codes[] = {
        { "Hebrew", "iw" },  { "Filipino", "tl" }, { "Simplified Chinese", "zh-CN" }, { "Chinese Traditional", "zh-TW" },
        { "Norwegian", "no" }, { "German", "de" }, { "Kiswahili", "sw" },
    };
    for (auto [english, code] : codes)
    {
        auto position = c.catalog.indexForLanguageName(english);
        EXPECT_EQ(c.catalog.codeAt(position), code) << english;
        EXPECT_EQ(c.catalog.findCode(code), position) << english;
        EXPECT_EQ(c.catalog.indexOfKnownCode(code), position) << english;
    }
    // Name lookup ignores case and falls back to English's position for an unknown name; codeAt
    // gives "" outside 0..52.
    EXPECT_EQ(c.catalog.indexForLanguageName("hebrew"), c.catalog.findCode("iw"));
    EXPECT_EQ(c.catalog.indexForLanguageName("Klingon"), c.catalog.findCode("en"));
    EXPECT_EQ(c.catalog.findCode("he"), -1);
    EXPECT_EQ(c.catalog.findCode("zh"), -1);
    EXPECT_EQ(c.catalog.codeAt(53), "");
    EXPECT_EQ(c.catalog.codeAt(-1), "");
}

TEST(TranslationCatalog, FontKeysAreReadAndWrittenBackWithTheEnglishName)
{
    test::CurrentMappingsReset reset;
    juce::LocalisedStrings::setCurrentMappings(nullptr);
    juce::PropertySet settings;
    settings.setValue("Font_Arabic", "Amiri");
    int target = 0;
    CGoogleLangCatalog catalog(settings, target);
    catalog.build();

    const auto& keys = settings.getAllProperties().getAllKeys();
    // One Font_ key per language, 52 in all; the automatic entry writes none, and the stored Amiri
    // value is kept rather than replaced by a built-in font.
    EXPECT_EQ(keys.size(), 52);
    EXPECT_FALSE(keys.contains("Font_NO_TARGET"));
    EXPECT_EQ(settings.getValue("Font_Chinese Traditional"), "MingLiU");
    EXPECT_EQ(settings.getValue("Font_Simplified Chinese"), "SimHei");
    EXPECT_EQ(settings.getValue("Font_Thai"), "Angsana New");
    EXPECT_EQ(settings.getValue("Font_Arabic"), "Amiri");

    // targetFont() reads the font at whatever position target holds at the time of the call.
    target = catalog.findCode("ar");
    EXPECT_EQ(catalog.targetFont(), "Amiri");
    target = catalog.findCode("zh-TW");
    EXPECT_EQ(catalog.targetFont(), "MingLiU");
}

TEST(TranslationCatalog, StoredSourceAndTargetCodesAreReplacedWhenUnusable)
{
    test::CurrentMappingsReset reset;
    juce::LocalisedStrings::setCurrentMappings(nullptr);
    Catalog c;
    const auto& catalog = c.catalog;
    const int english = catalog.findCode("en");

    struct Case
    {
        const char* stored;
        int source;
        int target;
    };
    // An empty, unknown or differently cased stored code gives position 0, the automatic choice,
    // as the source, while the target falls back to English.
    const Case cases[] = {
        { "", 0, english },
        { "xx", 0, english },
        { "EN", 0, english },
        { "fr", catalog.findCode("fr"), catalog.findCode("fr") },
        { "zh-TW", catalog.findCode("zh-TW"), catalog.findCode("zh-TW") },
    };
    for (const auto& k : cases)
    {
        EXPECT_EQ(catalog.sourcePositionFor(k.stored), k.source) << k.stored;
        EXPECT_EQ(catalog.targetPositionFor(k.stored), k.target) << k.stored;
    }

    // Takes the English language name and ignores case; the display name "Traditional Chinese" is
    // not one and gives "en", and the automatic entry's name gives an empty code.
    EXPECT_EQ(catalog.defaultTargetCodeFor("German"), "de");
    EXPECT_EQ(catalog.defaultTargetCodeFor("german"), "de");
    EXPECT_EQ(catalog.defaultTargetCodeFor("Chinese Traditional"), "zh-TW");
    EXPECT_EQ(catalog.defaultTargetCodeFor("Traditional Chinese"), "en");
    EXPECT_EQ(catalog.defaultTargetCodeFor("NO_TARGET"), "");
}

TEST(TranslationCatalog, RightToLeftTargets)
{
    test::CurrentMappingsReset reset;
    juce::LocalisedStrings::setCurrentMappings(nullptr);
    Catalog c;
    const juce::StringArray rightToLeft { "Arabic", "Persian", "Hebrew", "Yiddish" };

    int count = 0;
    // Starts at 1 to skip the automatic entry.
    for (c.target = 1; c.target < c.catalog.getNumEntries(); ++c.target)
    {
        auto english = c.catalog.getEntry(c.target)->englishName;
        EXPECT_EQ(c.catalog.isTargetRightToLeft(), rightToLeft.contains(english)) << english;
        count += c.catalog.isTargetRightToLeft() ? 1 : 0;
    }
    EXPECT_EQ(count, 4);
    // A negative target is out of range: not right-to-left and no font.
    c.target = -1;
    EXPECT_FALSE(c.catalog.isTargetRightToLeft());
    EXPECT_EQ(c.catalog.targetFont(), "");
}
