/*
 * Tests the interface-language catalog, which lists the languages the program's own texts can be
 * shown in, picks a default from the user's locale, loads a translation resource and installs it
 * as JUCE's current mappings. Each test uses an InterfaceCatalog fixture that supplies in-memory
 * translation files, a property set for per-language fonts and the chosen language string. load()
 * builds the list, sets the language and then loads it. Untranslated texts are German keys, so
 * with no mapping installed translate() gives them back unchanged. Free helpers for locale
 * parsing, visual ordering of right-to-left text and splitting instruction text into lines are
 * checked alongside.
 */
#include "catalog/CUILanguageCatalog.h"
#include "catalog/UserLanguage.h"
#include "catalog/Utf16Order.h"
#include "support/MiniTranslations.h"
#include "support/SystemFribidi.h"
#include <gtest/gtest.h>

using namespace polyglade;
using polyglade::test::utf8;

namespace
{
struct InterfaceCatalog
{
    // Declared first, so it is destroyed last, after the catalog and the fixture's other members.
    test::CurrentMappingsReset reset;
    test::InMemoryTranslations resources;
    juce::PropertySet settings;
    juce::String uiLanguage;
    // Members are initialised in declaration order, so the catalog must stay below the settings,
    // language string and resources it is given. UnknownLanguageBecomesEnglish shows it can write
    // the chosen language back into uiLanguage.
    CUILanguageCatalog catalog { settings, uiLanguage, resources.reader() };

    InterfaceCatalog()
    {
        // Each fixture starts with no mapping installed, so a mapping set by an earlier test or
        // fixture does not carry into this one.
        juce::LocalisedStrings::setCurrentMappings(nullptr);
        // The English file is present in every test; GermanLoadsNoFileAndListsEnglishNames shows
        // it is requested even when German needs no file of its own.
        resources.files[englishTranslationResourceId] = test::englishMiniTranslation();
    }

    juce::LocalisedStrings* load(const juce::String& language)
    {
        catalog.build();
        uiLanguage = language;
        // Returns the mapping that was installed, or nullptr when the language needs no file, as
        // for German.
        return catalog.loadInterfaceLanguage();
    }

    juce::StringArray displayNames() const
    {
        juce::StringArray names;
        for (int i = 0; i < catalog.size(); ++i)
            names.add(catalog.getEntry(i)->displayName);
        return names;
    }
};
}

TEST(InterfaceCatalog, BuildsWithGermanNamesAndReadsFontKeysWithoutWritingThem)
{
    InterfaceCatalog c;
    // The only property set before build(); the property count checked below shows build() reads
    // font keys but adds none.
    c.settings.setValue("Font_Afrikaans", "Liberation Sans");
    c.catalog.build();

    // 52 languages and no automatic entry.
    ASSERT_EQ(c.catalog.size(), 52);
    auto names = c.displayNames();
    EXPECT_EQ(names[0], "Afrikaans");
    // UTF-16 order puts "Deutsch" right before "Dänisch" because 'e' (0x65) is below 'ä' (0xE4).
    EXPECT_EQ(names.indexOf("Deutsch") + 1, names.indexOf(utf8("Dänisch")));
    EXPECT_EQ(names[51], utf8("Weißrussisch"));
    EXPECT_EQ(c.catalog.getEntry(c.catalog.indexOfInterfaceLanguage("Afrikaans"))->fontName, "Liberation Sans");
    // German texts are the keys themselves, so its entry has no resource and holds -1.
    EXPECT_EQ(c.catalog.getEntry(c.catalog.indexOfInterfaceLanguage("German"))->resourceId, -1);
    EXPECT_EQ(c.settings.getAllProperties().size(), 1);
    // An unknown name yields size(), one past the last entry, from both lookups.
    EXPECT_EQ(c.catalog.indexOfInterfaceLanguage("Klingon"), 52);
    EXPECT_EQ(c.catalog.indexOfInterfaceDisplayName("Klingon"), 52);
}

TEST(InterfaceCatalog, DefaultLanguageFollowsTheUsersLocale)
{
    InterfaceCatalog c;
    c.catalog.build();

    // Each locale goes through primaryLanguageIdForLocale first; ids with no listed language, such
    // as those from "ur_PK", "xx_YY", "C.UTF-8" and the empty string, fall back to English.
    const std::pair<const char*, const char*> cases[] = {
        { "de_DE.UTF-8", "German" },
        { "en_US.UTF-8", "English" },
        { "hr_HR", "Croatian" },
        // Serbian shares Croatian's id, which comes first.
        { "sr_RS@latin", "Croatian" },
        { "zh_CN.UTF-8", "Simplified Chinese" },
        // Traditional Chinese's id is not a primary one and never matches.
        { "zh_TW", "Simplified Chinese" },
        { "he_IL.UTF-8", "Hebrew" },
        { "nb_NO.UTF-8", "Norwegian" },
        { "fil_PH", "Filipino" },
        { "sw_KE", "Kiswahili" },
        { "ur_PK", "English" },
        { "xx_YY", "English" },
        { "C.UTF-8", "English" },
        { "", "English" },
    };
    // The locale is streamed into the failure message so a failing case names itself.
    for (auto [locale, language] : cases)
        EXPECT_EQ(c.catalog.defaultInterfaceLanguageFor(primaryLanguageIdForLocale(locale)), language) << locale;

    // Windows ids as GetUserDefaultUILanguage gives them, low 10 bits taken.
    EXPECT_EQ(c.catalog.defaultInterfaceLanguageFor(0x0407 & 0x3FF), "German");
    // Masking keeps the primary id: 0x0407 & 0x3FF is 7, the same id "de-AT" gives; 0x0404 & 0x3FF
    // is 4, which gives Simplified Chinese; 0x0420 & 0x3FF is 32, which has no listed language and
    // gives English.
    EXPECT_EQ(c.catalog.defaultInterfaceLanguageFor(0x0404 & 0x3FF), "Simplified Chinese");
    EXPECT_EQ(c.catalog.defaultInterfaceLanguageFor(0x0420 & 0x3FF), "English");
    EXPECT_EQ(c.catalog.defaultInterfaceLanguageFor(120), "Yiddish");
}

TEST(UserLanguage, TheFirstUsableLocaleVariableDecides)
{
    using Environment = std::map<std::string, juce::String>;
    // The cases fix the precedence: LC_ALL wins over LC_MESSAGES, LC_MESSAGES over LANG, and
    // LANGUAGE over LANG. Empty values, "C", "POSIX" and "C.UTF-8" are passed over, LANGUAGE gives
    // only its first colon-separated entry, and with nothing usable left the result is empty.
    const std::pair<Environment, const char*> cases[] = {
        { {}, "" },
        { { { "LANG", "de_DE.UTF-8" } }, "de_DE.UTF-8" },
        { { { "LANGUAGE", "fr_FR:de_DE" }, { "LANG", "de_DE.UTF-8" } }, "fr_FR" },
        { { { "LANGUAGE", "" }, { "LC_ALL", "C" }, { "LC_MESSAGES", "sv_SE" }, { "LANG", "de_DE" } }, "sv_SE" },
        { { { "LC_ALL", "POSIX" }, { "LANG", "it_IT" } }, "it_IT" },
        { { { "LC_ALL", "C.UTF-8" } }, "" },
        { { { "LC_ALL", "pl_PL" }, { "LC_MESSAGES", "sv_SE" } }, "pl_PL" },
    };
    for (const auto& [environment, expected] : cases)
    {
        // Here the lookup answers from the case's map and gives an empty string for a name it
        // lacks.
        auto locale = messagesLocaleFrom([&environment](const char* name) {
            auto found = environment.find(name);
            return found != environment.end() ? found->second : juce::String();
        });
        EXPECT_EQ(locale, expected);
    }

    // Hyphen and underscore both separate the region and case does not matter: "EN_gb" gives 9,
    // the same as English; "POSIX" names no language and gives 0.
    EXPECT_EQ(primaryLanguageIdForLocale("de-AT"), 7);
    EXPECT_EQ(primaryLanguageIdForLocale("EN_gb"), 9);
    EXPECT_EQ(primaryLanguageIdForLocale("POSIX"), 0);
}

TEST(InterfaceCatalog, GermanLoadsNoFileAndListsEnglishNames)
{
    InterfaceCatalog c;
    // German needs no file, so nothing is installed and nullptr comes back.
    EXPECT_EQ(c.load("German"), nullptr);

    EXPECT_EQ(juce::LocalisedStrings::getCurrentMappings(), nullptr);
    // No mapping installed: the German key is its own text.
    EXPECT_EQ(juce::translate("Automatisch"), "Automatisch");
    // Only the English file is read, the one the English display names below come from.
    EXPECT_EQ(c.resources.requested, juce::Array<int>({ englishTranslationResourceId }));
    EXPECT_EQ(c.uiLanguage, "German");

    auto names = c.displayNames();
    // With German chosen the names are English, unlike the German names a plain build() gives in
    // the first test.
    EXPECT_EQ(names[0], "Afrikaans");
    EXPECT_EQ(names[51], "Yiddish");
    EXPECT_EQ(names.indexOf("German"), names.indexOf("Galician") + 1);
    EXPECT_EQ(names.indexOf("Greek"), names.indexOf("German") + 1);
    // This entry's display name and its English key name differ, and each lookup finds it by its
    // own name.
    EXPECT_EQ(c.catalog.indexOfInterfaceDisplayName("Traditional Chinese"),
              c.catalog.indexOfInterfaceLanguage("Chinese Traditional"));
    // Strictly increasing, so no two display names are equal.
    for (int i = 1; i < names.size(); ++i)
        EXPECT_LT(compareUtf16(names[i - 1], names[i]), 0) << names[i];
}

TEST(InterfaceCatalog, UnknownLanguageBecomesEnglish)
{
    InterfaceCatalog c;
    // An unknown language falls back to English, and the fallback is written into uiLanguage.
    auto* translation = c.load("Klingon");

    EXPECT_EQ(c.uiLanguage, "English");
    ASSERT_NE(translation, nullptr);
    EXPECT_EQ(juce::LocalisedStrings::getCurrentMappings(), translation);
    // The installed English file now answers for the German keys.
    EXPECT_EQ(juce::translate("Automatisch"), "Automatic");
    EXPECT_EQ(juce::translate(utf8("schließen")), "Close");
    // A key the file lacks translates to itself.
    EXPECT_EQ(juce::translate("Ok"), "Ok");
    EXPECT_FALSE(c.catalog.isInterfaceRightToLeft());
    EXPECT_EQ(c.catalog.interfaceFont(), "Century Gothic");
}

TEST(InterfaceCatalog, TraditionalChineseLoadsItsFile)
{
    InterfaceCatalog c;
    // CRLF line ends and a blank line after the header are accepted.
    c.resources.files[175] = utf8("language: Traditional Chinese\r\n\r\n\"Automatisch\" = \"自動\"\r\n");
    c.load("Chinese Traditional");

    // The language's own file is requested before the English one.
    EXPECT_EQ(c.resources.requested, juce::Array<int>({ 175, englishTranslationResourceId }));
    EXPECT_EQ(juce::translate("Automatisch"), utf8("自動"));
    EXPECT_EQ(juce::LocalisedStrings::getCurrentMappings()->getLanguageName(), "Traditional Chinese");
    EXPECT_EQ(c.catalog.getEntry(c.catalog.indexOfInterfaceLanguage("Chinese Traditional"))->displayName,
              "Traditional Chinese");
    EXPECT_EQ(c.catalog.interfaceFont(), "MingLiU");
    // The same width instructionLineWidthFor gives this name; see InstructionLineWidths.
    EXPECT_EQ(c.catalog.instructionLineWidth(), 54);
}

TEST(InterfaceCatalog, ByteOrderMarkAndMissingFiles)
{
    InterfaceCatalog c;
    // A UTF-8 byte order mark before the header does not hide the language line.
    c.resources.files[173] = utf8("\xEF\xBB\xBFlanguage: Swedish\r\n\r\n\"Automatisch\" = \"Automatisk\"\r\n");
    c.load("Swedish");
    EXPECT_EQ(juce::LocalisedStrings::getCurrentMappings()->getLanguageName(), "Swedish");
    EXPECT_EQ(juce::translate("Automatisch"), "Automatisk");

    // Norwegian's file is missing: an empty mapping, texts stay German.
    InterfaceCatalog d;
    // This fixture's constructor clears the mapping c installed, so the checks below see only what
    // d loads.
    d.load("Norwegian");
    // A missing file keeps the chosen language rather than falling back to English.
    EXPECT_EQ(d.uiLanguage, "Norwegian");
    EXPECT_EQ(juce::translate("Automatisch"), "Automatisch");
}

// A line that opens a key's quote without the key's closing quote or the value's opening
// quote once made JUCE's parser read past the end of the text (AddressSanitizer shows it).
// Such a line holds no mapping; the lines around it still count.
TEST(InterfaceCatalog, LinesWithoutTheirQuotesAreLeftOutAndTheRestIsRead)
{
    // Each broken line sits between well-formed ones. The last well-formed line lacks the value's
    // closing quote and still gives "Help", so a missing closing quote on the value alone is
    // tolerated.
    for (const char* broken : { "\"Automatisch", "\"Automatisch\"", "\"Automatisch\" = Automatic", "\"Auto\\\" = x",
                                "  \"Automatisch\"   ", "\"" })
    {
        const auto text = juce::String("language: English\n\"Abbrechen\" = \"Cancel\"\n") + broken
                        + "\n\"Schlie\\\"en\" = \"Close \\\"x\\\"\"\n\"Hilfe\" = \"Help\n";
        const auto strings = CUILanguageCatalog::parseTranslation(text);
        // Streaming the broken line into each message tells which one failed.
        EXPECT_EQ(strings->getLanguageName(), "English") << broken;
        EXPECT_EQ(strings->translate("Abbrechen"), "Cancel") << broken;
        EXPECT_EQ(strings->translate("Schlie\"en"), "Close \"x\"") << broken;
        EXPECT_EQ(strings->translate("Hilfe"), "Help") << broken;
        // Exactly the three good lines, so nothing from the broken line is kept.
        EXPECT_EQ(strings->getMappings().size(), 3) << broken;
    }
}

TEST(InterfaceCatalog, RightToLeftInterfaceStoresVisualOrder)
{
    // Loads the system's bidi library; the test fails if it cannot be loaded.
    test::SystemFribidi fribidi;
    ASSERT_TRUE(fribidi.loaded());
    InterfaceCatalog c;
    // A stored font overrides the language's built-in one.
    c.settings.setValue("Font_Arabic", "Amiri");
    c.resources.files[183] = test::arabicMiniTranslation();
    c.load("Arabic");

    EXPECT_TRUE(c.catalog.isInterfaceRightToLeft());
    EXPECT_EQ(c.catalog.interfaceFont(), "Amiri");
    EXPECT_EQ(juce::LocalisedStrings::getCurrentMappings()->getLanguageName(), "Arabic");

    const std::pair<const char*, const char*> texts[] = {
        { "Automatisch", "تلقائي" },
        { "schließen", "إغلاق" },
        { "Über", "حول \"Polyglade\" 2024" },
    };
    // Values are stored already reordered, so translate() gives toVisualOrder of the logical text;
    // the inequality shows the reordering did change it.
    for (auto [key, logical] : texts)
    {
        auto visual = toVisualOrder(utf8(logical));
        ASSERT_TRUE(visual.isNotEmpty());
        EXPECT_NE(visual, utf8(logical));
        EXPECT_EQ(juce::translate(utf8(key)), visual) << key;
    }
    // A value with a line break is converted as a whole, line break included.
    EXPECT_EQ(juce::translate("Zeile"), toVisualOrder(utf8("سطر\nسطر")));
}

TEST(InterfaceCatalog, RightToLeftValuesStayWhenTheyCannotBeConverted)
{
    // With no visual-order converter, right-to-left values are kept in logical order and the
    // language still counts as right-to-left.
    setVisualOrderSource(nullptr);
    InterfaceCatalog c;
    c.resources.files[185] = utf8("language: Hebrew\r\n\"Automatisch\" = \"אוטומטי\"\r\n");
    c.load("Hebrew");

    EXPECT_TRUE(c.catalog.isInterfaceRightToLeft());
    EXPECT_EQ(juce::translate("Automatisch"), utf8("אוטומטי"));
}

TEST(InterfaceCatalog, InstructionLineWidths)
{
    // Names must match exactly: "japanese" gets the default 54, like German. Simplified Chinese
    // and Japanese are given negative widths.
    const std::pair<const char*, int> widths[] = {
        { "Bulgarian", 52 }, { "Belarusian", 52 }, { "Simplified Chinese", -23 }, { "Japanese", -26 },
        { "Filipino", 47 }, { "Malay", 47 }, { "German", 54 }, { "Chinese Traditional", 54 }, { "japanese", 54 },
    };
    for (auto [language, width] : widths)
        EXPECT_EQ(instructionLineWidthFor(language), width) << language;
}

TEST(SplitInstructionText, Cases)
{
    const auto guide = utf8("Das Hauptfenster des Programms wird über den Polyglade im Infobereich Ihres Desktops "
                            "aufgerufen.");
    // One call: width and line limit in, expected lines out.
    struct Case
    {
        int width;
        juce::String text;
        int lineLimit;
        juce::StringArray lines;
    };
    // Traced from the table: width -13 cuts the 30 characters after 13 each and drops the rest
    // once two lines are full; "abc" at -10 is padded with empty strings up to the limit, while at
    // -1 a short or empty text ends with a single " " line; a limit of 0 yields no lines; the last
    // allowed line takes every remaining word, as the 20-wide three-line case shows.
    const Case cases[] = {
        { -13, "abcdefghijklmnopqrstuvwxyz1234", 2, { "abcdefghijklm", "nopqrstuvwxyz" } },
        { -10, "abc", 3, { "abc", "", "" } },
        { -1, "", 2, { " " } },
        { 54, "Nichts", 0, {} },
        { -1, utf8("Wählen Sie die Wörter in Ihrem Dokument aus."), 2,
          { utf8("Wählen Sie die Wörter"), "in Ihrem Dokument aus." } },
        { -1, "Kurz.", 3, { "Kurz.", " " } },
        { 54, guide, 2, { utf8("Das Hauptfenster des Programms wird über den"),
                          "Polyglade im Infobereich Ihres Desktops aufgerufen." } },
        { 20, guide, 3, { "Das Hauptfenster des", utf8("Programms wird über"),
                          "den Polyglade im Infobereich Ihres Desktops aufgerufen." } },
        { -1, guide, 4, { "Das Hauptfenster des", utf8("Programms wird über den"), "Polyglade im Infobereich",
                          "Ihres Desktops aufgerufen." } },
        // Narrow lines: a word longer than the width runs on to the next break.
        { 10, guide, 20, { "Das", "Hauptfenster", "des", "Programms", "wird", utf8("über"), "den", "Polyglade", "im",
                           "Infobereich", "Ihres", "Desktops", "aufgerufen.", " " } },
        // A line ends after a mark; the space after it does not start the next line.
        { 5, "Hallo! Welt und mehr.", 3, { "Hallo!", "Welt", "und mehr." } },
        // Without a space after the mark no character is skipped.
        { -1, utf8("甲乙。丙丁。"), 2, { utf8("甲乙。"), utf8("丙丁。") } },
    };
    for (const auto& c : cases)
    {
        juce::StringArray lines;
        // The result is delivered through the passed array, which starts empty here.
        splitInstructionText(c.width, c.text, c.lineLimit, lines);
        EXPECT_EQ(lines, c.lines) << c.width << " " << c.text << " -> " << lines.joinIntoString("|");
    }
}
