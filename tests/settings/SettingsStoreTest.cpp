/*
 * Checks SettingsStore against real settings files in a temporary folder: how stored text becomes
 * the store's working values, which defaults apply, and when changes are written. Writing waits
 * for a save timer, so tests run the message loop with pumpMessagesUntil before they read the file
 * back. Damaged, non-UTF-8 or stalling files are moved aside whole to Settings_unreadable.txt and
 * replaced by defaults, and temporary files left by an unfinished save are removed. Translation
 * resources come from memory, with the English mini translation always present.
 */
#include "settings/SettingsStore.h"
#include "settings/ServiceDefaults.h"
#include "SettingsFiles.h"
#include "support/MiniTranslations.h"
#include "support/TestSupport.h"
#include <functional>
#include <string>
#include <gtest/gtest.h>

using namespace polyglade;
using polyglade::test::Settings;

namespace
{
// Each test case builds its own fixture, so every store sees a fresh folder; members are destroyed
// in reverse order, resources first and reset last.
struct StoreInFolder
{
    test::CurrentMappingsReset reset;
    test::TemporaryFolder folder;
    test::InMemoryTranslations resources;

    // Only the English translation is provided by default; a test adds others to files before
    // calling open().
    StoreInFolder() { resources.files[englishTranslationResourceId] = test::englishMiniTranslation(); }

    juce::File settingsFile() const { return folder.file("Settings.txt"); }

    std::unique_ptr<SettingsStore> open()
    {
        // The file is read in loadSettings(), so settings files must be written before open() is
        // called.
        auto store = std::make_unique<SettingsStore>(folder.folder(), resources.reader());
        store->loadSettings();
        return store;
    }
};

// The code's index in the translation catalog, the form in which sourceLanguage and targetLanguage
// are held.
int positionOf(const SettingsStore& store, const char* code)
{
    return store.translationCatalog->findCode(code);
}
}

TEST(SettingsStore, StoredTextReadsAsTheWorkingCopy)
{
    using Check = std::function<void(const SettingsStore&)>;
    struct Case
    {
        const char* key;
        // Absent and empty are different cases: an empty text is written as a key with no value.
        std::optional<const char*> stored; // nothing: the key is absent
        Check check;
    };
    // Flags are read as numbers: "0", "true" and "no" give false and "2" gives true, so only a
    // non-zero number sets one. Numbers that do not parse give 0 rather than the default, as "F5"
    // and "lang" show. Font scale factors are kept between 1 and 3, from above as with "1e400" and
    // from below with 1 as with "nan" or "abc". Unknown languages and codes fall back to the
    // defaults.
    const Case cases[] = {
        { "ShowInfoAtStart", std::nullopt, [](auto& s) { EXPECT_TRUE(s.showInfoAtStart); } },
        { "ShowInfoAtStart", "0", [](auto& s) { EXPECT_FALSE(s.showInfoAtStart); } },
        { "ShowInfoAtStart", "true", [](auto& s) { EXPECT_FALSE(s.showInfoAtStart); } },
        { "ShowInfoAtStart", "2", [](auto& s) { EXPECT_TRUE(s.showInfoAtStart); } },
        { "UseGoogleDictionary", std::nullopt, [](auto& s) { EXPECT_TRUE(s.useGoogleDictionary); } },
        { "UseGoogleDictionary", "no", [](auto& s) { EXPECT_FALSE(s.useGoogleDictionary); } },
        { "CopyTranslatedTextToClipboard", std::nullopt, [](auto& s) { EXPECT_FALSE(s.copyTranslatedTextToClipboard); } },
        { "CopyTranslatedTextToClipboard", "1", [](auto& s) { EXPECT_TRUE(s.copyTranslatedTextToClipboard); } },
        { "SubstituteSelectedTextWithTranslation", std::nullopt,
          [](auto& s) { EXPECT_FALSE(s.substituteSelectedTextWithTranslation); } },
        { "SubstituteSelectedTextWithTranslation", "true",
          [](auto& s) { EXPECT_FALSE(s.substituteSelectedTextWithTranslation); } },
        { "SubstituteSelectedTextWithTranslation", "2",
          [](auto& s) { EXPECT_TRUE(s.substituteSelectedTextWithTranslation); } },
        { "HotkeyIndex", std::nullopt, [](auto& s) { EXPECT_EQ(s.hotkeyIndex, 1); } },
        { "HotkeyIndex", "7", [](auto& s) { EXPECT_EQ(s.hotkeyIndex, 7); } },
        { "HotkeyIndex", "15", [](auto& s) { EXPECT_EQ(s.hotkeyIndex, 15); } },
        { "HotkeyIndex", "F5", [](auto& s) { EXPECT_EQ(s.hotkeyIndex, 0); } },
        { "TimeoutDetection", std::nullopt, [](auto& s) { EXPECT_EQ(s.timeoutDetection, 500); } },
        { "TimeoutDetection", "250", [](auto& s) { EXPECT_EQ(s.timeoutDetection, 250); } },
        { "TimeoutDetection", "lang", [](auto& s) { EXPECT_EQ(s.timeoutDetection, 0); } },
        { "TranslationFontScaleFactor", std::nullopt, [](auto& s) { EXPECT_FLOAT_EQ(s.translationFontScaleFactor, 1.0f); } },
        { "TranslationFontScaleFactor", "1.5", [](auto& s) { EXPECT_FLOAT_EQ(s.translationFontScaleFactor, 1.5f); } },
        { "TranslationFontScaleFactor", "2.5", [](auto& s) { EXPECT_FLOAT_EQ(s.translationFontScaleFactor, 2.5f); } },
        // Hand-edited factors end up in the magnification control's range, 1 to 3.
        { "TranslationFontScaleFactor", "5", [](auto& s) { EXPECT_FLOAT_EQ(s.translationFontScaleFactor, 3.0f); } },
        { "TranslationFontScaleFactor", "1e10", [](auto& s) { EXPECT_FLOAT_EQ(s.translationFontScaleFactor, 3.0f); } },
        { "TranslationFontScaleFactor", "1e400", [](auto& s) { EXPECT_FLOAT_EQ(s.translationFontScaleFactor, 3.0f); } },
        { "TranslationFontScaleFactor", "-5", [](auto& s) { EXPECT_FLOAT_EQ(s.translationFontScaleFactor, 1.0f); } },
        { "TranslationFontScaleFactor", "0", [](auto& s) { EXPECT_FLOAT_EQ(s.translationFontScaleFactor, 1.0f); } },
        { "TranslationFontScaleFactor", "0.5", [](auto& s) { EXPECT_FLOAT_EQ(s.translationFontScaleFactor, 1.0f); } },
        { "TranslationFontScaleFactor", "nan", [](auto& s) { EXPECT_FLOAT_EQ(s.translationFontScaleFactor, 1.0f); } },
        { "TranslationFontScaleFactor", "abc", [](auto& s) { EXPECT_FLOAT_EQ(s.translationFontScaleFactor, 1.0f); } },
        { "TranslationFontScaleFactor", "gross", [](auto& s) { EXPECT_FLOAT_EQ(s.translationFontScaleFactor, 1.0f); } },
        { "UILanguage", "German", [](auto& s) { EXPECT_EQ(s.interfaceLanguage, "German"); } },
        { "UILanguage", "Klingon", [](auto& s) { EXPECT_EQ(s.interfaceLanguage, "English"); } },
        { "Internal_SourceLanguageKey", std::nullopt, [](auto& s) { EXPECT_EQ(s.sourceLanguage, 0); } },
        { "Internal_SourceLanguageKey", "fr", [](auto& s) { EXPECT_EQ(s.sourceLanguage, positionOf(s, "fr")); } },
        { "Internal_SourceLanguageKey", "xx", [](auto& s) { EXPECT_EQ(s.sourceLanguage, 0); } },
        { "Internal_TargetLanguageKey", "", [](auto& s) { EXPECT_EQ(s.targetLanguage, positionOf(s, "en")); } },
        { "Internal_TargetLanguageKey", "xx", [](auto& s) { EXPECT_EQ(s.targetLanguage, positionOf(s, "en")); } },
        { "Internal_TargetLanguageKey", "iw", [](auto& s) { EXPECT_EQ(s.targetLanguage, positionOf(s, "iw")); } },
        { "TranslationServiceHost", std::nullopt,
          [](auto& s) { EXPECT_EQ(s.translationServiceHost, defaultTranslationServiceHost); } },
        { "TranslationServiceHost", "10.1.2.3:80", [](auto& s) { EXPECT_EQ(s.translationServiceHost, "10.1.2.3:80"); } },
        { "ServiceKey", std::nullopt, [](auto& s) { EXPECT_EQ(s.serviceKey, defaultServiceKey); } },
        { "HomePageAddress", "http://example.org/", [](auto& s) { EXPECT_EQ(s.homePageAddress, "http://example.org/"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.key) + " = " + (c.stored ? *c.stored : "(absent)"));
        // Every case writes a file holding at most its one key, so all other values show their
        // defaults.
        StoreInFolder setup;
        Settings values;
        if (c.stored)
            values[c.key] = *c.stored;
        test::writeSettingsFile(setup.settingsFile(), values);
        auto store = setup.open();
        c.check(*store);
        // Loading alone must leave the bubble position flag at 1 and never mark the interface
        // language as changed.
        EXPECT_EQ(store->bubblePositionFlag, 1);
        EXPECT_FALSE(store->interfaceLanguageChanged);
    }
}

TEST(SettingsStore, TheTargetDefaultsToTheInterfaceLanguage)
{
    // Each interface language picks its own target code; an unknown one like "Klingon" falls back
    // to English, so the target becomes "en".
    const std::pair<const char*, const char*> cases[] = {
        { "German", "de" }, { "Chinese Traditional", "zh-TW" }, { "Arabic", "ar" }, { "Klingon", "en" },
    };
    for (auto [language, code] : cases)
    {
        StoreInFolder setup;
        test::writeSettingsFile(setup.settingsFile(), { { "UILanguage", language } });
        auto store = setup.open();
        EXPECT_EQ(store->translationCatalog->codeAt(store->targetLanguage), code) << language;
        // The source language stays at position 0 whatever the interface language is.
        EXPECT_EQ(store->sourceLanguage, 0);
    }
}

TEST(SettingsStore, FirstStartWritesTheStartUpKeysAfterTheDelay)
{
    StoreInFolder setup;
    auto store = setup.open();

    // Nothing is written before the save timer has run.
    EXPECT_FALSE(setup.settingsFile().exists());
    // Without a file the store still writes one, but only when the save timer fires; this waits at
    // most 3 seconds.
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return setup.settingsFile().exists(); }));

    auto values = test::readSettingsFile(setup.settingsFile());
    ASSERT_TRUE(values.has_value());
    // Seven general keys, the six in the table and TranslationFontScaleFactor, plus 52 more, which
    // include the Font_ keys checked below.
    EXPECT_EQ(values->size(), 7u + 52u);

    const Settings expected {
        { "SubstituteSelectedTextWithTranslation", "0" },
        { "UILanguage", store->interfaceCatalog->defaultInterfaceLanguage() },
        { "ShowInfoAtStart", "1" },
        { "UseGoogleDictionary", "1" },
        { "TimeoutDetection", "500" },
        { "HotkeyIndex", "1" },
        { "Font_Chinese Traditional", "MingLiU" },
        { "Font_Hindi", "Mangal" },
        { "Font_Afrikaans", "Century Gothic" },
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ((*values)[key], value) << key;
    // Compared as a number because its text form may be "1" or "1.0".
    EXPECT_DOUBLE_EQ((*values)["TranslationFontScaleFactor"].getDoubleValue(), 1.0);

    // Keys with no value set are not written at the first start at all.
    for (auto* absent : { "Internal_SourceLanguageKey", "Internal_TargetLanguageKey", "CopyTranslatedTextToClipboard",
                          "TranslationServiceHost", "ServiceKey", "Font_NO_TARGET" })
        EXPECT_EQ(values->count(absent), 0u) << absent;
}

TEST(SettingsStore, AChangeReachesTheDiskAfterTheDelay)
{
    StoreInFolder setup;
    auto store = setup.open();
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return setup.settingsFile().exists(); }));

    // The change waits for the save timer, so the file still shows the old "1" right after it.
    store->file().setValue("HotkeyIndex", 5);
    EXPECT_EQ((*test::readSettingsFile(setup.settingsFile()))["HotkeyIndex"], "1");
    ASSERT_TRUE(test::pumpMessagesUntil([&] {
        return (*test::readSettingsFile(setup.settingsFile()))["HotkeyIndex"] == "5";
    }));

    // A change still pending when the store goes is written on the way out.
    store->file().setValue("Internal_PopUpX", 321);
    // Destroying the store writes a change the timer has not saved yet.
    store.reset();
    EXPECT_EQ((*test::readSettingsFile(setup.settingsFile()))["Internal_PopUpX"], "321");
}

TEST(SettingsStore, AnUnparsableFileGivesDefaultsAndIsRewritten)
{
    // Cut-off XML, an empty file and control bytes all fail to parse and lead to the same
    // recovery.
    for (const char* damaged : { "<PROPERTIES><VALUE name=\"HotkeyIndex\" val=\"7\"", "", "\x01\x02\x03" })
    {
        StoreInFolder setup;
        setup.settingsFile().replaceWithText(damaged);
        auto store = setup.open();
        EXPECT_EQ(store->hotkeyIndex, 1);
        EXPECT_TRUE(store->showInfoAtStart);

        // The store writes a fresh file of defaults, which must parse and hold the full set of 59
        // keys.
        ASSERT_TRUE(test::pumpMessagesUntil([&] { return test::readSettingsFile(setup.settingsFile()).has_value(); }));
        auto values = *test::readSettingsFile(setup.settingsFile());
        EXPECT_EQ(values["HotkeyIndex"], "1");
        EXPECT_EQ(values.size(), 7u + 52u);

        // The damaged text is kept for the user.
        EXPECT_EQ(setup.folder.file("Settings_unreadable.txt").loadFileAsString(), juce::String(damaged));
    }
}

// JUCE's XML reader stepped over a stray lead byte's "continuation" past the end of the
// text (a heap overflow under AddressSanitizer): a file that is not UTF-8 text is never
// read, only moved aside whole, and the store starts from defaults.
// Files that are not UTF-8 text, and files JUCE's reader would loop on for ever (text after a
// processing instruction inside an element), are moved aside unread.
TEST(SettingsStore, AFileThatIsNotUtf8TextIsMovedAsideUnread)
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string start = declaration + "<PROPERTIES>\n"
                              "  <VALUE name=\"HotkeyIndex\" val=\"7\"/>\n</PROPERTIES>\n";
    const std::string stalls = declaration + "<PROPERTIES>\n  <VALUE name=\"HotkeyIndex\" val=\"7\"/>\n"
                               "  <?note?> x\n</PROPERTIES>\n";
    // The cases cover lone and cut-off lead bytes, a stray continuation byte, an overlong form, a
    // surrogate and a value above U+10FFFF, some hidden inside comments, then the two files that
    // make the reader stall.
    for (const std::string& damaged : { start + "\xF7", start + "\xFF\xFF", start + "\xC3", "\xE2\x82" + start,
                                        start + "<!-- \xC0\xAF -->", start + "<!-- \xED\xA0\x80 -->",
                                        start + "<!-- \xF4\x90\x80\x80 -->", start + "<!-- \x80 -->", stalls,
                                        declaration + "<PROPERTIES><?x?>x" })
    {
        StoreInFolder setup;
        // replaceWithData writes the bytes unchanged, so the invalid sequences reach the store
        // exactly as listed.
        setup.settingsFile().replaceWithData(damaged.data(), damaged.size());
        auto store = setup.open();
        EXPECT_EQ(store->hotkeyIndex, 1);

        juce::MemoryBlock kept;
        ASSERT_TRUE(setup.folder.file("Settings_unreadable.txt").loadFileAsData(kept));
        // Compared as raw bytes, since the kept copy is not valid text.
        EXPECT_EQ(kept, juce::MemoryBlock(damaged.data(), damaged.size()));
        ASSERT_TRUE(test::pumpMessagesUntil([&] { return test::readSettingsFile(setup.settingsFile()).has_value(); }));
        EXPECT_EQ((*test::readSettingsFile(setup.settingsFile()))["HotkeyIndex"], "1");
    }

    // An instruction that markup follows is read past as before.
    {
        StoreInFolder setup;
        // Here markup follows each processing instruction, so the file parses and its value of 5
        // is read.
        const std::string instruction = declaration + "<?note?>\n<PROPERTIES>\n  <?note?>\n"
                                        "  <VALUE name=\"HotkeyIndex\" val=\"5\"/>\n</PROPERTIES>\n";
        setup.settingsFile().replaceWithData(instruction.data(), instruction.size());
        EXPECT_EQ(setup.open()->hotkeyIndex, 5);
        EXPECT_FALSE(setup.folder.file("Settings_unreadable.txt").exists());
    }

    // UTF-8 text outside ASCII is read as before.
    StoreInFolder setup;
    // A two-byte and a four-byte UTF-8 sequence must read back exactly and must not cause the file
    // to be moved aside.
    test::writeSettingsFile(setup.settingsFile(), { { "HotkeyIndex", "4" }, { "Font_Arabic", juce::String::fromUTF8("\xD8\xB9 \xF0\x9F\x98\x80") } });
    auto store = setup.open();
    EXPECT_EQ(store->hotkeyIndex, 4);
    EXPECT_EQ(store->file().getValue("Font_Arabic"), juce::String::fromUTF8("\xD8\xB9 \xF0\x9F\x98\x80"));
    EXPECT_FALSE(setup.folder.file("Settings_unreadable.txt").exists());
}

TEST(SettingsStore, TemporaryFilesOfAnInterruptedSaveAreRemoved)
{
    StoreInFolder setup;
    test::writeSettingsFile(setup.settingsFile(), { { "HotkeyIndex", "3" } });
    // Files named Settings_temp*.txt are removed at load; Other.txt shows that other files in the
    // folder are left alone.
    setup.folder.file("Settings_temp1a2b3c.txt").replaceWithText("<PROPERTIES>");
    setup.folder.file("Other.txt").replaceWithText("kept");

    auto store = setup.open();
    EXPECT_EQ(store->hotkeyIndex, 3);
    EXPECT_FALSE(setup.folder.file("Settings_temp1a2b3c.txt").exists());
    // Removing the leftover file must not count as damage, so nothing is moved aside and the
    // stored value 3 is read.
    EXPECT_TRUE(setup.folder.file("Other.txt").exists());
    EXPECT_FALSE(setup.folder.file("Settings_unreadable.txt").exists());
}

TEST(SettingsStore, FontOverridesReachBothCatalogs)
{
    StoreInFolder setup;
    setup.resources.files[183] = test::arabicMiniTranslation();
    test::writeSettingsFile(setup.settingsFile(), { { "UILanguage", "Arabic" }, { "Font_Arabic", "Amiri" } });
    auto store = setup.open();

    EXPECT_EQ(store->interfaceCatalog->interfaceFont(), "Amiri");
    EXPECT_EQ(store->translationCatalog->targetFont(), "Amiri");
    // With the interface in Arabic the target defaults to Arabic, so the target is right to left
    // and uses the overridden font.
    EXPECT_TRUE(store->translationCatalog->isTargetRightToLeft());
    EXPECT_EQ(store->file().getValue("Font_Arabic"), "Amiri");
    ASSERT_NE(store->interfaceTranslation, nullptr);
    // The loaded interface translation is the one installed as JUCE's current LocalisedStrings
    // mappings.
    EXPECT_EQ(store->interfaceTranslation, juce::LocalisedStrings::getCurrentMappings());
}
