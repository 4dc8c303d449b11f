/*
 * Tests the reading of dictd-format dictionaries: range reads from dictzip files, headword
 * normalisation, dictd base-64 numbers, sense extraction from entry text, index lookups, and the
 * library that pairs dictionaries by language. The helpers build inputs on disk. makeDictzip
 * compresses text into chunks that decode on their own and lists their compressed sizes in a gzip
 * extra field. base64Number writes dictd's offset and length digits. SmallDictionary combines both
 * into an .index and a .dict.dz file in a temporary folder. The first DictionaryLibrary test reads
 * dictionaries installed on the machine, so it depends on the test setup.
 */
#include "DictionaryLibrary.h"
#include "DictzipFile.h"
#include "FreeDictDictionary.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <map>

using namespace polyglade;

namespace
{
// Writes the bytes in binary mode, so no newline translation happens; the stream closes when it
// goes out of scope.
void writeFile(const juce::File& file, const std::string& bytes)
{
    std::ofstream out(file.getFullPathName().toStdString(), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Appends the low 16 bits little-endian, as gzip header fields are stored: 0x1234 gives the bytes
// 0x34 then 0x12. Anything above 0xFFFF loses its high bits, so chunk lengths and compressed sizes
// must stay below 65536.
void put16(std::string& out, unsigned value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// A dictzip file as dictzip writes it: deflate with a full flush after every chunk, the
// chunk sizes in the "RA" extra field.
std::string makeDictzip(const std::string& text, unsigned chunkLength)
{
    z_stream stream{};
    // Level 9 with window bits -15 gives raw deflate, with no zlib header or checksum, because the
    // gzip header and trailer are written by hand below.
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string data;
    std::vector<unsigned> sizes;
    for (size_t pos = 0; pos < text.size(); pos += chunkLength)
    {
        const size_t length = std::min<size_t>(chunkLength, text.size() - pos);
        const bool last = pos + length >= text.size();
        // Room for the whole chunk plus 1024 bytes, so one deflate call can emit it even when the
        // chunk does not compress; what avail_out leaves unused is then the chunk's output size.
        std::string out(chunkLength + 1024, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + pos));
        stream.avail_in = static_cast<uInt>(length);
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        // A full flush ends each chunk on a byte boundary and resets the history, so a reader can
        // inflate any chunk alone from its offset; only the last chunk gets Z_FINISH to close the
        // stream. Empty text runs the loop zero times and yields no chunks.
        deflate(&stream, last ? Z_FINISH : Z_FULL_FLUSH);
        out.resize(out.size() - stream.avail_out);
        // Compressed lengths in order; a reader finds chunk n by adding up the sizes before it.
        sizes.push_back(static_cast<unsigned>(out.size()));
        data += out;
    }
    deflateEnd(&stream);

    // Gzip magic bytes and method 8, deflate; the flag byte follows.
    std::string file = "\x1f\x8b\x08";
    file += static_cast<char>(4 | 8); // extra field and name
    // Four zero bytes of modification time, then the extra-flags byte and the OS byte.
    file += std::string(4, '\0');
    file += '\x02';
    file += '\x03';
    std::string extra = "RA";
    // The subfield length covers version, chunk length, chunk count and two bytes per size: 12
    // chunks give 6 + 24 = 30.
    put16(extra, 6 + 2 * static_cast<unsigned>(sizes.size()));
    put16(extra, 1);
    put16(extra, chunkLength);
    put16(extra, static_cast<unsigned>(sizes.size()));
    for (unsigned size : sizes)
        put16(extra, size);
    // XLEN, the size of the whole extra field including the "RA" id and its length word; the
    // null-terminated name follows because flag 8 was set.
    put16(file, static_cast<unsigned>(extra.size()));
    file += extra;
    file += "test.dict";
    file += '\0';
    file += data;
    // The trailer holds the CRC-32 of the uncompressed text and its size modulo 2^32, both
    // little-endian.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    for (int i = 0; i < 4; ++i)
        file += static_cast<char>((crc >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i)
        file += static_cast<char>((text.size() >> (8 * i)) & 0xFF);
    return file;
}

// Writes value in dictd's base-64 digits, most significant first: 0 gives "A", 63 gives "/", and
// 64 = 1*64 + 0 gives "BA". The do-while makes zero one digit instead of an empty string.
std::string base64Number(uint64_t value)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    do
    {
        out.insert(out.begin(), alphabet[value % 64]);
        value /= 64;
    } while (value > 0);
    return out;
}

// A small dictionary in dictd's format: entries appended to the data, the index sorted in
// C byte order with several entries under one key.
struct SmallDictionary
{
    // These accumulate across calls, so a second write on the same object repeats the earlier
    // entries.
    std::string data, index;
    void write(const test::TemporaryFolder& folder, const std::string& name,
               const std::multimap<std::string, std::string>& entries, unsigned chunkLength = 64)
    {
        // std::string keys compare by unsigned byte, which is the C order of dictd's index.
        // Entries under one key stay in insertion order, so "haus" yields house, home, domestic in
        // that order below.
        for (const auto& [key, entry] : entries)
        {
            // Each index line is key, offset and length, tab-separated. The offset is the data
            // size before appending, so entries lie back to back.
            index += key + "\t" + base64Number(data.size()) + "\t" + base64Number(entry.size()) + "\n";
            data += entry;
        }
        writeFile(folder.file(juce::String(name) + ".index"), index);
        // The default chunk length of 64 keeps chunks small, so lookups in the tests cross chunk
        // boundaries.
        writeFile(folder.file(juce::String(name) + ".dict.dz"), makeDictzip(data, chunkLength));
    }
};

std::string pathOf(const test::TemporaryFolder& folder, const char* name)
{
    return folder.file(name).getFullPathName().toStdString();
}
}

TEST(DictzipFile, ReadsAnyRangeAcrossChunks)
{
    test::TemporaryFolder folder;
    std::string text;
    // Five hundred numbered lines span several 1000-byte chunks, and no two lines are alike, so a
    // read from the wrong chunk shows.
    for (int i = 0; i < 500; ++i)
        text += "line " + std::to_string(i) + " of the text\n";
    writeFile(folder.file("a.dict.dz"), makeDictzip(text, 1000));

    DictzipFile file;
    ASSERT_TRUE(file.open(pathOf(folder, "a.dict.dz")));
    // {995, 10} straddles the first boundary, {1000, 1000} is exactly the second chunk, {1500,
    // 3000} spans four chunks, and the last two reach the end of the text.
    const std::pair<uint64_t, uint64_t> ranges[] = {
        {0, 10}, {995, 10}, {1000, 1000}, {1500, 3000}, {0, text.size()}, {text.size() - 5, 5}};
    for (const auto& [offset, length] : ranges)
    {
        const auto got = file.read(offset, length);
        ASSERT_TRUE(got) << offset;
        EXPECT_EQ(*got, text.substr(offset, length)) << offset;
    }
    // Reads past the end fail, as does an offset near UINT64_MAX, where offset plus length exceeds
    // the 64-bit range.
    EXPECT_FALSE(file.read(text.size() + 100, 10));
    EXPECT_FALSE(file.read(UINT64_MAX - 2, 10));
}

TEST(DictzipFile, RefusesFilesThatAreNotDictzip)
{
    test::TemporaryFolder folder;
    writeFile(folder.file("plain.txt"), "not compressed at all");
    // A well-formed gzip header with flag byte zero, so there is no extra field and no chunk
    // table.
    const std::string gzipWithoutIndex = "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03" + std::string(20, 'x');
    writeFile(folder.file("plain.gz"), gzipWithoutIndex);
    writeFile(folder.file("short.dz"), "\x1f\x8b");
    // The extra-field flag set, but the field is empty.
    writeFile(folder.file("empty-extra.dz"),
              std::string("\x1f\x8b\x08\x04\x00\x00\x00\x00\x00\x03\x00\x00", 12) + std::string(20, 'x'));

    // Each must be refused: not gzip, gzip without the chunk table, a truncated header, an empty
    // extra field, and a path that does not exist.
    for (const char* name : {"plain.txt", "plain.gz", "short.dz", "empty-extra.dz", "missing.dz"})
    {
        DictzipFile file;
        EXPECT_FALSE(file.open(pathOf(folder, name))) << name;
    }
}

TEST(DictzipFile, DamagedChunkGivesNothingInsteadOfGarbage)
{
    test::TemporaryFolder folder;
    std::string text(5000, 'a');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + (i * 7) % 26);
    std::string bytes = makeDictzip(text, 1000);
    // Overwrite the middle of the compressed data.
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 40; ++i)
        bytes[i] = '\xFF';
    writeFile(folder.file("bad.dict.dz"), bytes);
    DictzipFile file;
    ASSERT_TRUE(file.open(pathOf(folder, "bad.dict.dz")));
    // The test asks only that some chunk read fails or differs, not which one, since where the
    // overwritten bytes fall depends on the compressed layout.
    bool someFailed = false;
    for (uint64_t offset = 0; offset < text.size(); offset += 1000)
    {
        const auto got = file.read(offset, 1000);
        if (!got)
            someFailed = true;
        else if (*got != text.substr(offset, 1000))
            someFailed = true;
    }
    EXPECT_TRUE(someFailed);
}

TEST(FreeDictDictionary, NormalisesHeadwordsAsDictdDoes)
{
    // The cases cover case folding of multi-byte letters too, trimming, dropping punctuation and
    // hyphens, collapsing runs of spaces and tabs to one space, and punctuation alone becoming
    // empty.
    const std::pair<std::string, std::string> cases[] = {
        {"Haus", "haus"},
        {"  HAUS, ", "haus"},
        {"Do you follow me?", "do you follow me"},
        {"House-Musik", "housemusik"},
        {"Gr\xC3\xB6\xC3\x9F" "e", "gr\xC3\xB6\xC3\x9F" "e"},
        {"\xC3\x84RGER", "\xC3\xA4rger"},
        {"Haus\xE2\x80\xA6", "haus"},
        {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},
        {"a  \t b", "a b"},
        {"?!", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(FreeDictDictionary::normaliseHeadword(in), out) << in;
}

TEST(FreeDictDictionary, DecodesDictdNumbers)
{
    // The empty string and characters outside the alphabet give no number. Eleven digits carry 66
    // bits, more than uint64_t holds, and are refused even when all are "A".
    const std::pair<std::string, std::optional<uint64_t>> cases[] = {
        {"A", 0}, {"B", 1}, {"/", 63}, {"BA", 64}, {"vYRe", 12420190}, {"", std::nullopt},
        {"a-b", std::nullopt}, {"AAAAAAAAAAA", std::nullopt},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(FreeDictDictionary::decodeNumber(in), out) << in;
}

TEST(FreeDictDictionary, ExtractsSensesFromEachEntryLayout)
{
    const struct
    {
        std::string entry;
        std::vector<std::string> senses;
    } cases[] = {
        {"Haus /h\xCB\x88" "a\xCA\x8As/ <neut, n, sg>\nhouse <n>\n      \"ein Haus bauen\"  - build a house\n"
         " see: {H\xC3\xA4user}\n\n",
         {"house"}},
        {"Beatmer /x/ <masc, n, sg>\n [med.] respirator <n>\n         Note: anaesthesia\n see: {Beatmer}\n",
         {"[med.] respirator"}},
        {"house /h/\nHaus <neut>\n   Synonym: {x}\n", {"Haus {n}"}},
        {"bridging credit /x/\nZwischenkredit <masc>, \xC3\x9C" "berbr\xC3\xBC" "ckungskredit <masc>\n",
         {"Zwischenkredit {m}, \xC3\x9C" "berbr\xC3\xBC" "ckungskredit {m}"}},
        {"jug /d/\n1. brocca\n2. cassa, tinozza, vaso\n", {"brocca", "cassa, tinozza, vaso"}},
        {"abruti /a/ <adj>\n1. bl\xC3\xB6" "d, d\xC3\xA4mlich\nB\xC3\xAAte, stupide\n2. benommen\nQui a\n",
         {"bl\xC3\xB6" "d, d\xC3\xA4mlich", "benommen"}},
        {"Aalsuppe /x/ <n, fem>\nsoupe d'anguille\nSuppe aus Aal\n", {"soupe d'anguille"}},
        {"falloir /f/ <v>\n1.\n      \"Il faut\"\n We need something\n\n2.\n You have to\n",
         {"We need something", "You have to"}},
        {"garant\xC3\xAD" "a /x/ <n, f>\n1. Garantie <n, f>\n", {"Garantie {f}"}},
        {"headword only\n", {}},
        {"", {}},
    };
    // The first line, the headword, yields no sense, so a lone headword or an empty entry gives an
    // empty list.
    for (const auto& c : cases)
        EXPECT_EQ(FreeDictDictionary::extractSenses(c.entry), c.senses) << c.entry;
}

TEST(FreeDictDictionary, FindsEveryEntryOfAKeyByBinarySearch)
{
    test::TemporaryFolder folder;
    std::multimap<std::string, std::string> entries = {
        {"00databaseinfo", "info\n"},
        {"aal", "Aal /a/\neel\n"},
        {"haus", "Haus /h/\nhouse\n"},
        {"haus", "Haus /h/\nhome\n"},
        {"haus", "Haus\xE2\x80\xA6 /h/\ndomestic\n"},
        {"haus hohenzollern", "Haus Hohenzollern /h/\nHouse of Hohenzollern\n"},
        {"hausen", "hausen /h/\nto live\n"},
        {"zwerg", "Zwerg /t/\ndwarf\n"},
    };
    // Three hundred filler keys, "m1000" to "m1299", sort between "hausen" and "zwerg" and make
    // the index large enough that a binary search must jump over many lines.
    for (int i = 0; i < 300; ++i)
        entries.emplace("m" + std::to_string(1000 + i), "M /m/\nfiller " + std::to_string(i) + "\n");
    SmallDictionary small;
    small.write(folder, "freedict-deu-eng", entries);

    FreeDictDictionary dictionary;
    ASSERT_TRUE(dictionary.open(pathOf(folder, "freedict-deu-eng.index"), pathOf(folder, "freedict-deu-eng.dict.dz")));
    // All three "haus" lines match, including the one whose headword has trailing punctuation,
    // while "haus hohenzollern" and "hausen" do not, since whole keys are compared.
    EXPECT_EQ(dictionary.senses("Haus"), (std::vector<std::string>{"house", "home", "domestic"}));
    EXPECT_EQ(dictionary.senses(" HAUS! "), (std::vector<std::string>{"house", "home", "domestic"}));
    EXPECT_EQ(dictionary.senses("aal"), std::vector<std::string>{"eel"});
    EXPECT_EQ(dictionary.senses("Zwerg"), std::vector<std::string>{"dwarf"});
    EXPECT_EQ(dictionary.senses("Haus Hohenzollern"), std::vector<std::string>{"House of Hohenzollern"});
    EXPECT_EQ(dictionary.senses("m1150"), std::vector<std::string>{"filler 150"});
    // A key prefix, keys falling between or after all others, and inputs that normalise to nothing
    // all give no senses.
    for (const char* missing : {"a", "hau", "hausx", "zzz", "", "?"})
        EXPECT_TRUE(dictionary.senses(missing).empty()) << missing;
}

TEST(FreeDictDictionary, BrokenIndexLinesAreSkipped)
{
    test::TemporaryFolder folder;
    const std::string data = "Haus /h/\nhouse\n";
    // Only the second line is well formed: offset "A" is 0 and length "P" is 15, the size of the
    // data. The other lines lack tabs, hold a digit outside the alphabet, lack a length, or point
    // far past the data.
    writeFile(folder.file("d.index"), " haus\nhaus\tA\tP\nhaus\t!!\tB\nhaus\tA\nhaus\tzzzzzz\tB\n");
    writeFile(folder.file("d.dict.dz"), makeDictzip(data, 64));
    FreeDictDictionary dictionary;
    ASSERT_TRUE(dictionary.open(pathOf(folder, "d.index"), pathOf(folder, "d.dict.dz")));
    EXPECT_EQ(dictionary.senses("haus"), std::vector<std::string>{"house"});
}

TEST(DictionaryLibrary, InstalledDictionariesAnswerDirectlyAndThroughEnglish)
{
    DictionaryLibrary library;
    // The default constructor reads the system's installed dictionaries, so this needs the
    // packages the setup installs.
    ASSERT_TRUE(library.hasDirect("de", "en")) << "dict-freedict-deu-eng is installed by the setup";
    ASSERT_TRUE(library.hasDirect("en", "de"));

    const auto haus = library.lookup("de", "en", "Haus");
    EXPECT_EQ(haus.front(), "house");
    const auto house = library.lookup("en", "de", "house");
    EXPECT_NE(std::find(house.begin(), house.end(), "Haus {n}"), house.end());

    // Debian has no Spanish-French dictionary: Spanish -> English -> French.
    ASSERT_FALSE(library.hasDirect("es", "fr"));
    // serves is true where hasDirect is false, because the lookup goes through English; each
    // result carries the English pivot word in parentheses.
    ASSERT_TRUE(library.serves("es", "fr"));
    const auto casa = library.lookup("es", "fr", "casa");
    EXPECT_NE(std::find(casa.begin(), casa.end(), "maison (house)"), casa.end());

    EXPECT_TRUE(library.lookup("de", "en", "Qwxzzy").empty());
    EXPECT_TRUE(library.lookup("de", "ja", "Haus").empty());
    EXPECT_FALSE(library.serves("de", "ja"));
}

TEST(DictionaryLibrary, FolderWithoutDictionariesIsEmpty)
{
    test::TemporaryFolder folder;
    // An index without its .dict.dz file and an empty index must each give no pair; a folder that
    // does not exist gives an empty library too.
    writeFile(folder.file("freedict-deu-eng.index"), "haus\tA\tB\n"); // data file missing
    writeFile(folder.file("freedict-xxx-eng.index"), "");
    DictionaryLibrary library(folder.folder().getFullPathName().toStdString());
    EXPECT_TRUE(library.directPairs().empty());
    DictionaryLibrary missing("/nonexistent/folder");
    EXPECT_TRUE(missing.directPairs().empty());
}
