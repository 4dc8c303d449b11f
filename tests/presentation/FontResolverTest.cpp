#include "presentation/FontResolver.h"
#include "presentation/CarriedFont.h"
#include "app/OldSchoolLookAndFeel.h"
#include "presentation/ResourceImage.h"
#include "catalog/LanguageTable.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <iostream>

using namespace polyglade;

namespace
{
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

// Writes the value big-endian, the byte order of OpenType files.
void put32(juce::MemoryOutputStream& out, std::uint32_t value)
{
    out.writeByte((char) (value >> 24));
    out.writeByte((char) (value >> 16));
    out.writeByte((char) (value >> 8));
    out.writeByte((char) value);
}

// A font collection of `copies` faces that all point at the tables of one OpenType font, laid
// out the way collections share tables: the font's own directory offsets are moved past the
// collection header.
juce::MemoryBlock collectionOf(const juce::MemoryBlock& font, int copies)
{
    // Bytes 4 and 5 of a plain font hold its big-endian table count. The collection header is 12
    // bytes plus 4 per face offset, and each face directory is 12 bytes plus 16 per table record.
    // With 3 copies and 10 tables, the header is 24 bytes, each directory 172, and the table data
    // starts at 24 + 3 x 172 = 540.
    const auto* bytes = static_cast<const std::uint8_t*>(font.getData());
    const int tables = (bytes[4] << 8) | bytes[5];
    const std::uint32_t header = 12 + 4 * (std::uint32_t) copies;
    const std::uint32_t directorySize = 12 + 16 * (std::uint32_t) tables;
    const std::uint32_t tablesStart = header + directorySize * (std::uint32_t) copies;

    juce::MemoryOutputStream out;
    out.write("ttcf", 4);
    put32(out, 0x00010000);
    put32(out, (std::uint32_t) copies);
    for (int i = 0; i < copies; ++i)
        put32(out, header + directorySize * (std::uint32_t) i);
    for (int i = 0; i < copies; ++i)
    {
        // Copies the font's 12-byte offset table unchanged, so every face reports the same table
        // count.
        out.write(bytes, 12);
        for (int t = 0; t < tables; ++t)
        {
            // Each 16-byte record holds a tag, a checksum, an offset and a length. Only the offset
            // is rewritten.
            const auto* record = bytes + 12 + 16 * t;
            out.write(record, 8);
            const std::uint32_t offset = ((std::uint32_t) record[8] << 24) | ((std::uint32_t) record[9] << 16)
                                       | ((std::uint32_t) record[10] << 8) | record[11];
            put32(out, offset + tablesStart);
            out.write(record + 12, 4);
        }
    }
    // The whole font, its own directory included, becomes the shared table data. Its old offsets
    // were relative to its start, which now sits at tablesStart, hence the shift above.
    out.write(bytes, font.getSize());
    return out.getMemoryBlock();
}

struct FontCase
{
    juce::String language, font;
};

// One case per language row, pairing its English name with the font the table names for it.
std::vector<FontCase> tableFonts()
{
    std::vector<FontCase> cases;
    for (int i = 0; i < languageRowCount(); ++i)
        cases.push_back({ languageTable()[i].englishName(), languageTable()[i].fontName() });
    return cases;
}
}

TEST(FontCollection, FacesAreCountedNamedAndExtracted)
{
    const auto font = resourceBytes(131, "RCDATA");
    ASSERT_FALSE(font.isEmpty());
    const auto collection = collectionOf(font, 3);

    EXPECT_EQ(collectionFaceCount(collection.getData(), collection.getSize()), 3);
    // A plain font has no collection header, so it counts as zero faces rather than one.
    EXPECT_EQ(collectionFaceCount(font.getData(), font.getSize()), 0) << "a plain font is no collection";

    juce::String family, style;
    ASSERT_TRUE(collectionFaceNames(collection.getData(), collection.getSize(), 2, family, style));
    EXPECT_EQ(family, "TeX Gyre Adventor");
    EXPECT_EQ(style, "Regular");
    // Face indices run from 0 to count - 1, so index 3 of three faces is refused.
    EXPECT_FALSE(collectionFaceNames(collection.getData(), collection.getSize(), 3, family, style));

    const auto face = extractCollectionFace(collection.getData(), collection.getSize(), 1);
    ASSERT_FALSE(face.isEmpty());
    auto typeface = juce::Typeface::createSystemTypefaceFor(face.getData(), face.getSize());
    auto whole = juce::Typeface::createSystemTypefaceFor(font.getData(), font.getSize());
    ASSERT_NE(typeface, nullptr);
    // FreeType names a face by its family, GDI by its full name.
    EXPECT_TRUE(typeface->getName().removeCharacters(" ").startsWith("TeXGyreAdventor")) << typeface->getName();
    EXPECT_TRUE(typefaceCovers(*typeface, "Polyglade"));
    // Equal string widths show the extracted face has the same metrics as the font it was taken
    // from.
    EXPECT_FLOAT_EQ(typeface->getStringWidth("Polyglade"), whole->getStringWidth("Polyglade"));
}

TEST(FontCollection, DamagedBytesGiveNothing)
{
    const auto font = resourceBytes(131, "RCDATA");
    auto collection = collectionOf(font, 2);
    // Keeps only the first 200 bytes, so the directories point at table data that is no longer
    // there.
    const juce::MemoryBlock cut(collection.getData(), 200);
    EXPECT_TRUE(extractCollectionFace(cut.getData(), cut.getSize(), 0).isEmpty());
    EXPECT_TRUE(extractCollectionFace(collection.getData(), collection.getSize(), -1).isEmpty());
    EXPECT_TRUE(extractCollectionFace(nullptr, 0, 0).isEmpty());

    // A face count far beyond the bytes.
    static_cast<std::uint8_t*>(collection.getData())[8] = 0x7F;
    EXPECT_EQ(collectionFaceCount(collection.getData(), collection.getSize()), 0);
    EXPECT_TRUE(extractCollectionFace(collection.getData(), collection.getSize(), 1).isEmpty());
}

TEST(MissingCharacters, NamesWhatTheTypefaceDrawsAsABox)
{
    auto carried = polyglade::CarriedFont::typeface();
    ASSERT_NE(carried, nullptr);
    // Spaces, the newline and the tab are not reported, although a text font draws no glyph for
    // some of them.
    EXPECT_EQ(missingCharacters(*carried, utf8("Grüße, Œuvre!\n\tA b")), "");
    // Every letter the font lacks is named in text order, while the covered 'A' is left out.
    EXPECT_EQ(missingCharacters(*carried, utf8("Aשלום")), utf8("שלום").substring(0, 1) + utf8("ל") + utf8("ו")
                                                                 + utf8("ם"));
    // A repeated missing character is named only once.
    EXPECT_EQ(missingCharacters(*carried, utf8("日本日本")), utf8("日本"));
}

TEST(ScriptOfCharacter, FollowsTheUnicodeBlocks)
{
    struct Case
    {
        juce::juce_wchar c;
        Script context, expected;
    };
    // The context decides only for characters that several scripts share, such as Han ideographs
    // and the ideographic full stop; letters of a script's own block ignore it. A Han ideograph in
    // a Latin context is taken as simplified Chinese.
    const Case cases[] = {
        { 'A', Script::thai, Script::latin },
        { '7', Script::arabic, Script::latin },
        { 0x05D0, Script::latin, Script::hebrew },
        { 0xFB1F, Script::latin, Script::hebrew },
        { 0x0628, Script::latin, Script::arabic },
        { 0xFEE0, Script::latin, Script::arabic },
        { 0xFB8A, Script::latin, Script::arabic },
        { 0x0915, Script::latin, Script::devanagari },
        { 0x0E01, Script::latin, Script::thai },
        { 0xD55C, Script::latin, Script::korean },
        { 0x3042, Script::latin, Script::japanese },
        { 0x65E5, Script::japanese, Script::japanese },
        { 0x65E5, Script::traditionalChinese, Script::traditionalChinese },
        { 0x65E5, Script::latin, Script::simplifiedChinese },
        { 0x3002, Script::korean, Script::korean },
    };
    for (const auto& c : cases)
        EXPECT_EQ(scriptOfCharacter(c.c, c.context), c.expected) << std::hex << (int) c.c;
}

TEST(FontResolver, EveryLanguageOfTheTableGetsATypefaceHoldingItsLetters)
{
    auto& resolver = FontResolver::instance();
    for (const auto& c : tableFonts())
    {
        for (bool bold : { false, true })
        {
            auto typeface = resolver.typefaceFor(c.font, c.language, bold);
            ASSERT_NE(typeface, nullptr) << c.language;
            // Each language's sample characters must all be drawable, in both weights, by the
            // typeface it resolves to.
            const auto missing = missingCharacters(*typeface, sampleCharactersFor(c.language));
            EXPECT_EQ(missing, "") << c.language << " in " << c.font << (bold ? " bold" : "") << " resolved to "
                                   << typeface->getName() << " lacks " << missing;
            // Prints the mapping once per language, for the regular weight only.
            if (!bold)
                std::cout << "  " << c.language << " (" << c.font << ") -> " << typeface->getName() << "\n";
        }
    }
}

TEST(FontResolver, TheNamedFontIsKeptWhenItHoldsTheLanguage)
{
    auto& resolver = FontResolver::instance();
    const auto carried = polyglade::CarriedFont::typeface()->getName();
    // The carried stand-in for Century Gothic writes the Latin languages...
    for (const char* language : { "English", "German", "Polish", "Turkish", "Maltese", "Welsh" })
        EXPECT_EQ(resolver.typefaceFor("Century Gothic", language, false)->getName(), carried) << language;
    // ...but not Russian, which the table gives Century Gothic too.
    EXPECT_NE(resolver.typefaceFor("Century Gothic", "Russian", false)->getName(), carried);
    // Names compare without regard to case.
    EXPECT_EQ(resolver.typefaceFor("century gothic", "French", false)->getName(), carried);
}

TEST(FontResolver, CharactersTheFontLacksGoToAFontThatHasThem)
{
    auto& resolver = FontResolver::instance();
    const auto font = resolver.fontFor("Angsana New", "Thai", 28.0f, false);
    // Thai mixed with Latin letters and digits, which the font chosen for Thai may not hold.
    const auto text = utf8("สวัสดี Linux 2024 ครับ");
    juce::AttributedString shown;
    resolver.appendWithFallback(shown, text, font, 28.0f, "Thai", juce::Colours::black);

    juce::String joined;
    for (int i = 0; i < shown.getNumAttributes(); ++i)
    {
        const auto& attribute = shown.getAttribute(i);
        const auto run = shown.getText().substring(attribute.range.getStart(), attribute.range.getEnd());
        joined += run;
        EXPECT_EQ(missingCharacters(*attribute.font.getTypefacePtr(), run), "")
            << run << " in " << attribute.font.getTypefaceName();
        // Fallback runs may differ in height from the 28 asked for, but only between 19.6 and 42.
        EXPECT_GE(attribute.font.getHeight(), 28.0f * 0.7f);
        EXPECT_LE(attribute.font.getHeight(), 28.0f * 1.5f);
    }
    EXPECT_EQ(joined, text);
    // At least two runs: part of the text went to a different font than the rest.
    EXPECT_GE(shown.getNumAttributes(), 2);
}

TEST(FontResolver, ATextInAnotherScriptThanTheLanguageGetsAFontForThatScript)
{
    auto& resolver = FontResolver::instance();
    const auto text = utf8("日本語のテキスト");
    // The script of the text decides the font here, not the English language it is given for.
    const auto font = resolver.fontForText("Century Gothic", "English", text, 17.0f, false);
    EXPECT_EQ(missingCharacters(*font.getTypefacePtr(), text), "") << font.getTypefaceName();
}

TEST(FontResolver, StandInsAreSizedLikeTheFontsTheHeightsWereChosenFor)
{
    // A letter of the script and the share of the nominal height it fills in the named fonts.
    struct Case
    {
        const char* language;
        const char* font;
        juce::juce_wchar letter;
        float designed;
    };
    const Case cases[] = {
        { "English", "Century Gothic", 'H', 0.6f },      { "Russian", "Times New Roman", 'H', 0.6f },
        { "Arabic", "Times New Roman", 0x0627, 0.5f },   { "Hebrew", "Times New Roman", 0x05D4, 0.45f },
        { "Hindi", "Mangal", 0x0915, 0.45f },            { "Thai", "Angsana New", 0x0E01, 0.3f },
        { "Japanese", "MS Gothic", 0x65E5, 0.75f },      { "Korean", "Batang", 0xD55C, 0.75f },
    };
    auto& resolver = FontResolver::instance();
    for (const auto& c : cases)
    {
        const auto font = resolver.fontFor(c.font, c.language, 20.0f, false);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText(font, juce::String::charToString(c.letter), 0.0f, 0.0f);
        juce::Path ink;
        glyphs.createPath(ink);
        const auto height = ink.getBounds().getHeight();
        // Ink height may be 12 percent off the designed share. Thai at 20 pixels should be 6
        // pixels high, give or take 0.72.
        EXPECT_NEAR(height, 20.0f * c.designed, 20.0f * c.designed * 0.12f) << c.language << " in " << font.getTypefaceName();
    }
}
