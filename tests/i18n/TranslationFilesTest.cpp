/*
 * Runs a parameterised gtest suite over every row of expectedFiles. SetUp finds the file in the
 * source tree, reads its raw bytes, strips a UTF-8 byte-order mark, checks that the rest is valid
 * UTF-8 and parses it with juce::LocalisedStrings, leaving the results in a LoadedFile that each
 * TEST_P inspects for one property. A missing file fails SetUp, unless POLYGLADE_I18N_PARTIAL is
 * set to a non-empty value, in which case that file's tests are skipped. Plain tests outside the
 * suite check the English file against fixed renderings and check that the folder holds nothing
 * but the table's files.
 */
#include "presentation/RightToLeftText.h"
#include "support/SystemFribidi.h"
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <ostream>
#include <set>
#include <vector>

// The interface translation files as the program carries them: each must load through
// juce::LocalisedStrings with all of its keys, name its language, and keep the byte-level
// form (line ends, byte-order mark) that the files have always had.

namespace
{
// One row of the table that drives the suite: it locates the file, selects the byte-order-mark
// expectation by resourceId, gives the expected language line, and names the language both as a
// key in every file and as its English rendering.
struct ExpectedFile
{
    const char* fileStem;     // src/resources/translations/<fileStem>.txt
    // Used in this suite only to look the row up in idsWithByteOrderMark.
    int resourceId;
    const char* languageLine; // what follows "language: "
    const char* germanName;   // the language's key in every file
    const char* englishName;  // its translation in the English file
};

// gtest finds this overload by argument-dependent lookup and uses it wherever a parameter is
// printed, so failure messages name the file stem instead of dumping the struct's bytes.
void PrintTo(const ExpectedFile& file, std::ostream* out) { *out << file.fileStem; }

// German has no file: it is the program's own language.
const std::vector<ExpectedFile> expectedFiles {
    { "Afrikaans", 136, "Afrikaans", "Afrikaans", "Afrikaans" },
    { "Albanian", 137, "Albanian", "Albanisch", "Albanian" },
    { "Arabic", 183, "Arabic", "Arabisch", "Arabic" },
    { "Belarusian", 138, "Belarusian", "Weißrussisch", "Belarusian" },
    { "Bulgarian", 139, "Bulgarian", "Bulgarisch", "Bulgarian" },
    { "Catalan", 140, "Catalan", "Katalanisch", "Catalan" },
    { "Simplified_Chinese", 171, "Simplified Chinese", "Chinesisch vereinfacht", "Simplified Chinese" },
    { "Chinese_Traditional", 175, "Traditional Chinese", "Chinesisch traditionell", "Traditional Chinese" },
    { "Croatian", 141, "Croatian", "Kroatisch", "Croatian" },
    { "Czech", 142, "Czech", "Tschechisch", "Czech" },
    { "Danish", 143, "Danish", "Dänisch", "Danish" },
    { "Dutch", 144, "Dutch", "Niederländisch", "Dutch" },
    { "English", 182, "English", "Englisch", "English" },
    { "Estonian", 145, "Estonian", "Estnisch", "Estonian" },
    { "Filipino", 146, "Filipino", "Filipino", "Filipino" },
    { "Finnish", 147, "Finnish", "Finnisch", "Finnish" },
    { "French", 148, "French", "Französisch", "French" },
    { "Galician", 149, "Galician", "Galizisch", "Galician" },
    { "Greek", 150, "Greek", "Griechisch", "Greek" },
    { "Hebrew", 185, "Hebrew", "Hebräisch", "Hebrew" },
    { "Hindi", 151, "Hindi", "Hindi", "Hindi" },
    { "Hungarian", 152, "Hungarian", "Ungarisch", "Hungarian" },
    { "Icelandic", 153, "Icelandic", "Isländisch", "Icelandic" },
    { "Indonesian", 154, "Indonesian", "Indonesisch", "Indonesian" },
    { "Irish", 155, "Irish", "Irisch", "Irish" },
    { "Italian", 156, "Italian", "Italienisch", "Italian" },
    { "Japanese", 157, "Japanese", "Japanisch", "Japanese" },
    { "Korean", 159, "Korean", "Koreanisch", "Korean" },
    { "Latvian", 160, "Latvian", "Lettisch", "Latvian" },
    { "Lithuanian", 161, "Lithuanian", "Litauisch", "Lithuanian" },
    { "Macedonian", 162, "Macedonian", "Mazedonisch", "Macedonian" },
    { "Malay", 163, "Malay", "Malaiisch", "Malay" },
    { "Maltese", 164, "Maltese", "Maltesisch", "Maltese" },
    { "Norwegian", 165, "Norwegian", "Norwegisch", "Norwegian" },
    { "Persian", 166, "Persian", "Persisch", "Persian" },
    { "Polish", 184, "Polish", "Polnisch", "Polish" },
    { "Portuguese", 167, "Portuguese", "Portugiesisch", "Portuguese" },
    { "Romanian", 168, "Romanian", "Rumänisch", "Romanian" },
    { "Russian", 169, "Russian", "Russisch", "Russian" },
    { "Serbian", 170, "Serbian", "Serbisch", "Serbian" },
    { "Slovak", 172, "Slovak", "Slowakisch", "Slovak" },
    { "Slovenian", 181, "Slovenian", "Slowenisch", "Slovenian" },
    { "Spanish", 186, "Spanish", "Spanisch", "Spanish" },
    { "Kiswahili", 158, "Kiswahili", "Kiswahili", "Kiswahili" },
    { "Swedish", 173, "Swedish", "Schwedisch", "Swedish" },
    { "Thai", 174, "Thai", "Thailändisch", "Thai" },
    { "Turkish", 176, "Turkish", "Türkisch", "Turkish" },
    { "Ukrainian", 177, "Ukrainian", "Ukrainisch", "Ukrainian" },
    { "Vietnamese", 178, "Vietnamese", "Vietnamesisch", "Vietnamese" },
    { "Welsh", 180, "Welsh", "Walisisch", "Welsh" },
    { "Yiddish", 179, "Yiddish", "Jiddisch", "Yiddish" },
};

// The entry lines and the parsed mappings of each file, and also the keys of English.txt, must all
// come to exactly this number.
constexpr int keyCount = 138;
// Through the table, these ids are the Swedish, Yiddish and Welsh rows; every other file must
// start without the mark.
const std::set<int> idsWithByteOrderMark { 173, 179, 180 };

// Decodes a narrow literal as UTF-8, because the table and the test keys hold their non-ASCII
// letters in that form.
juce::String utf8(const char* text) { return juce::String::fromUTF8(text); }

// Builds the path from POLYGLADE_SOURCE_DIR, which is given at build time, so the tests read the
// files as they sit in the source tree.
juce::File translationsFolder()
{
    juce::String root(POLYGLADE_SOURCE_DIR);
#if JUCE_WINDOWS
    // Under Wine the Unix tree is drive Z:.
    if (root.startsWithChar('/'))
        root = "Z:" + root;
#endif
    return juce::File(root).getChildFile("src").getChildFile("resources").getChildFile("translations");
}

// An empty value counts as unset, so only a non-empty value allows missing files.
bool partialSetAllowed()
{
    const char* value = std::getenv("POLYGLADE_I18N_PARTIAL");
    return value != nullptr && *value != '\0';
}

// The raw bytes and what LocalisedStrings makes of them.
struct LoadedFile
{
    juce::MemoryBlock bytes;
    juce::String text; // without the byte-order mark
    // Parsed from text rather than from bytes, so a stripped mark never reaches the reader; it is
    // built only after the bytes have passed their checks.
    std::unique_ptr<juce::LocalisedStrings> strings;
};

// Looks for the three-byte UTF-8 byte-order mark EF BB BF. The size test comes first, so a buffer
// shorter than three bytes is never read past its end and never counts as having a mark.
bool hasByteOrderMark(const juce::MemoryBlock& bytes)
{
    auto* data = static_cast<const unsigned char*>(bytes.getData());
    return bytes.getSize() >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
}

class TranslationFileTest : public testing::TestWithParam<ExpectedFile>
{
protected:
    // Every TEST_P depends on file and loaded being filled here. gtest skips the test body when
    // SetUp skips or has a fatal failure, so the bodies can use loaded.strings without a null
    // check.
    void SetUp() override
    {
        file = translationsFolder().getChildFile(juce::String(GetParam().fileStem) + ".txt");
        if (!file.existsAsFile())
        {
            // GTEST_SKIP and FAIL both return from SetUp, so FAIL is reached only when partial
            // sets are not allowed.
            if (partialSetAllowed())
                GTEST_SKIP() << file.getFullPathName() << " is not generated yet";
            FAIL() << file.getFullPathName() << " is missing";
        }
        ASSERT_TRUE(file.loadFileAsData(loaded.bytes));
        const auto* data = static_cast<const char*>(loaded.bytes.getData());
        size_t size = loaded.bytes.getSize();
        // The mark is stripped before the check and the parse, so the language line sits at offset
        // zero of text and the first key does not carry the mark.
        if (hasByteOrderMark(loaded.bytes))
        {
            data += 3;
            size -= 3;
        }
        // Checked before decoding, so a file with malformed bytes fails with this message rather
        // than in some later comparison.
        ASSERT_TRUE(juce::CharPointer_UTF8::isValidString(data, (int) size)) << "not valid UTF-8";
        loaded.text = juce::String::fromUTF8(data, (int) size);
        // The second argument makes key lookup ignore case; this is why the distinctness test
        // below folds keys to lower case.
        loaded.strings = std::make_unique<juce::LocalisedStrings>(loaded.text, true);
    }

    // The lines that hold an entry, as the reader sees them.
    juce::StringArray entryLines() const
    {
        // Keeps each line whose first non-blank character is a double quote. The count therefore
        // comes from the raw text, independent of what the parser keeps.
        juce::StringArray lines;
        lines.addLines(loaded.text);
        juce::StringArray entries;
        for (auto& line : lines)
            if (line.trim().startsWithChar('"'))
                entries.add(line);
        return entries;
    }

    juce::File file;
    LoadedFile loaded;
};

TEST_P(TranslationFileTest, LoadsWithAllKeysDistinctAndNonEmpty)
{
    const auto& mappings = loaded.strings->getMappings();
    // An entry with an empty key or value, or a key repeated (ignoring case), would be
    // dropped or merged by the reader, leaving fewer mappings than entry lines.
    EXPECT_EQ(entryLines().size(), keyCount);
    EXPECT_EQ(mappings.size(), keyCount);

    // Keys are folded to lower case, so two keys that differ only in case count as a repeat, just
    // as the case-insensitive reader would treat them.
    std::set<juce::String> foldedKeys;
    for (int i = 0; i < mappings.size(); ++i)
    {
        // getAllKeys and getAllValues of a StringPairArray are index-aligned, so key i belongs to
        // value i.
        const auto key = mappings.getAllKeys()[i];
        const auto value = mappings.getAllValues()[i];
        EXPECT_TRUE(key.trim().isNotEmpty()) << "entry " << i;
        EXPECT_TRUE(value.trim().isNotEmpty()) << key;
        EXPECT_TRUE(foldedKeys.insert(key.toLowerCase()).second) << key << " repeated";
    }
}

// Each file, English included, is compared with English.txt key by key. Together with the exact
// count in the first test, this gives every file the same key set as English.
TEST_P(TranslationFileTest, CarriesTheSameKeysAsTheEnglishFile)
{
    const auto english = translationsFolder().getChildFile("English.txt");
    ASSERT_TRUE(english.existsAsFile());
    juce::LocalisedStrings reference(english.loadFileAsString(), true);
    const auto referenceKeys = reference.getMappings().getAllKeys();
    ASSERT_EQ(referenceKeys.size(), keyCount);

    const auto& mappings = loaded.strings->getMappings();
    for (auto& key : referenceKeys)
        EXPECT_TRUE(mappings.containsKey(key)) << "missing " << key;
}

TEST_P(TranslationFileTest, NamesItsLanguage)
{
    // Two checks: the parser's language name must match, and the raw text must begin with exactly
    // this line, ended by CR LF, right after any stripped mark.
    EXPECT_EQ(loaded.strings->getLanguageName(), utf8(GetParam().languageLine));
    EXPECT_TRUE(loaded.text.startsWith("language: " + utf8(GetParam().languageLine) + "\r\n"));
}

TEST_P(TranslationFileTest, TranslatesTheTextsEveryInterfaceShows)
{
    // translate with an empty fallback returns the empty string for a missing key, so a blank
    // result means the entry is either absent or blank.
    for (auto* key : { "Automatisch", "Original in", "Ok", "Abbrechen", "Einstellungen" })
        EXPECT_TRUE(loaded.strings->translate(key, {}).trim().isNotEmpty()) << key;
    EXPECT_TRUE(loaded.strings->translate(utf8("Übernehmen"), {}).trim().isNotEmpty());
}

// Messages of the capture and the update, in the language itself rather than the German
// fallback, with the markers the program fills in.
TEST_P(TranslationFileTest, TranslatesTheCaptureAndUpdateMessages)
{
    const auto hotkeyTaken = utf8("Die Schnelltaste \"%1\" wird schon von einem anderen Programm verwendet. "
                                  "Auf der Seite \"%2\" k\xc3\xb6nnen Sie eine andere w\xc3\xa4hlen.");
    for (const auto& key : { hotkeyTaken, utf8("Unter Wayland funktioniert die \xc3\x9c" "bersetzung nur in X11-Anwendungen."),
                             utf8("Eine neue Version ist erh\xc3\xa4ltlich:") })
    {
        const auto text = loaded.strings->translate(key, {});
        EXPECT_TRUE(text.trim().isNotEmpty()) << key;
        // A result equal to the German key would pass the emptiness check while only repeating the
        // German text; this check rejects that.
        EXPECT_NE(text, key);
    }
    const auto text = loaded.strings->translate(hotkeyTaken, {});
    for (auto* marker : { "%1", "%2" })
        EXPECT_EQ(text.indexOf(marker), text.lastIndexOf(marker)) << marker << " once: " << text;
    EXPECT_TRUE(text.contains("%1") && text.contains("%2")) << text;

    // A right-to-left interface holds its texts in visual order, and the program fills the
    // markers in after that: among Arabic letters a bare "%1" would turn into "1%".
    if (polyglade::isRightToLeftLanguageName(GetParam().englishName))
    {
        // The library must report loaded before toVisualOrder runs, and both markers must come
        // through the reordering intact.
        polyglade::test::SystemFribidi fribidi;
        ASSERT_TRUE(fribidi.loaded());
        const auto visual = polyglade::toVisualOrder(text);
        EXPECT_TRUE(visual.contains("%1") && visual.contains("%2")) << visual;
    }
}

TEST_P(TranslationFileTest, EveryLineEndsWithCarriageReturnAndLineFeed)
{
    const auto* data = static_cast<const char*>(loaded.bytes.getData());
    const auto size = loaded.bytes.getSize();
    ASSERT_GE(size, 2u);
    // Each LF must follow a CR and each CR must precede an LF. A CR LF pair passes both tests,
    // while any lone byte stops the test and reports its offset.
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == '\n')
        {
            ASSERT_TRUE(i > 0 && data[i - 1] == '\r') << "bare line feed at byte " << i;
        }
        else if (data[i] == '\r')
        {
            ASSERT_TRUE(i + 1 < size && data[i + 1] == '\n') << "bare carriage return at byte " << i;
        }
    }
    // The last two bytes are checked as well, so the file ends with a line break; the size
    // assertion above keeps these indices in range.
    EXPECT_EQ(data[size - 2], '\r');
    EXPECT_EQ(data[size - 1], '\n');
}

TEST_P(TranslationFileTest, ByteOrderMarkExactlyWhereTheFilesHaveIt)
{
    // Both directions are checked: the mark must be present for every id in the set and absent for
    // every other id.
    EXPECT_EQ(hasByteOrderMark(loaded.bytes), idsWithByteOrderMark.count(GetParam().resourceId) == 1);
}

// The settings window finds a language again by the text of its list item, so no two
// languages of the table may share a name in any interface language.
TEST_P(TranslationFileTest, TableLanguagesHaveDistinctNames)
{
    // German is put into the set first because it has no row. translate without a fallback returns
    // the German key itself when the file lacks it, and each row's name must then be new to the
    // set.
    std::set<juce::String> names { loaded.strings->translate("Deutsch") };
    for (auto& expected : expectedFiles)
    {
        const auto name = loaded.strings->translate(utf8(expected.germanName));
        EXPECT_TRUE(names.insert(name).second) << expected.germanName << " shares the name " << name;
    }
}

// Creates one instance of every TEST_P per row, named by the file stem, so filters and reports
// name the language. A stem must therefore be a valid gtest name, with only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(AllLanguages, TranslationFileTest, testing::ValuesIn(expectedFiles),
                         [](const testing::TestParamInfo<ExpectedFile>& info)
                         { return std::string(info.param.fileStem); });

// The interface-language list shows every language by its English file's name.
TEST(EnglishTranslationFile, NamesTheTableLanguagesByTheirEnglishNames)
{
    const auto english = translationsFolder().getChildFile("English.txt");
    ASSERT_TRUE(english.existsAsFile());
    juce::LocalisedStrings strings(english.loadFileAsString(), true);
    // Deutsch is checked on its own because German has no row in the table.
    EXPECT_EQ(strings.translate("Deutsch"), "German");
    for (auto& expected : expectedFiles)
        EXPECT_EQ(strings.translate(utf8(expected.germanName)), utf8(expected.englishName));
}

TEST(EnglishTranslationFile, UsesTheEstablishedRenderings)
{
    const auto english = translationsFolder().getChildFile("English.txt");
    juce::LocalisedStrings strings(english.loadFileAsString(), true);
    const std::vector<std::pair<const char*, const char*>> cases {
        { "Automatisch", "Automatic" },
        { "Original in", "Original in" },
        { "Sprachen wechseln", "language change" },
        { "Übernehmen", "Take" },
        { "Keine", "No" },
        { "Oberflächensprache", "Interface Language" },
        { "wurde nicht gefunden!", "not found!" },
        { "Chinesisch traditionell", "Traditional Chinese" },
    };
    // Each German key must map to exactly this English text; a failure reports the key that
    // changed.
    for (auto& [german, rendering] : cases)
        EXPECT_EQ(strings.translate(utf8(german)), utf8(rendering)) << german;
}

TEST(TranslationFiles, NoFileBesidesTheExpectedOnes)
{
    std::set<juce::String> expectedNames;
    for (auto& expected : expectedFiles)
        expectedNames.insert(juce::String(expected.fileStem) + ".txt");
    // Lists only plain files at the top level, without recursing, and each must match a table stem
    // plus .txt. A missing file is caught by SetUp, not here.
    for (auto& entry : juce::RangedDirectoryIterator(translationsFolder(), false, "*", juce::File::findFiles))
        EXPECT_EQ(expectedNames.count(entry.getFile().getFileName()), 1u) << entry.getFile().getFileName();
}
} // namespace
