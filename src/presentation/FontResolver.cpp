#include "presentation/FontResolver.h"
#include "app/OldSchoolLookAndFeel.h"
#include <cstring>
#include <limits>

namespace polyglade
{
namespace
{
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

bool within(juce::juce_wchar c, juce::juce_wchar first, juce::juce_wchar last)
{
    return c >= first && c <= last;
}

bool isChineseCharacterOrPunctuation(juce::juce_wchar c)
{
    return within(c, 0x2E80, 0x2FDF) || within(c, 0x3000, 0x303F) || within(c, 0x3200, 0x33FF)
        || within(c, 0x3400, 0x4DBF) || within(c, 0x4E00, 0x9FFF) || within(c, 0xF900, 0xFAFF)
        || within(c, 0xFE30, 0xFE4F) || within(c, 0xFF00, 0xFF65) || within(c, 0xFFE0, 0xFFEF)
        || within(c, 0x20000, 0x2FFFF);
}

bool isCjk(Script script)
{
    return script == Script::simplifiedChinese || script == Script::traditionalChinese || script == Script::japanese
        || script == Script::korean;
}

// Characters that take no glyph of their own in a text layout.
bool needsNoGlyph(juce::juce_wchar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Invisible characters a font may leave empty; they are still looked up, but an empty outline
// does not count as a missing glyph for them.
bool isInvisibleFormatCharacter(juce::juce_wchar c)
{
    return c == 0x00A0 || c == 0x00AD || within(c, 0x200B, 0x200F) || within(c, 0x202A, 0x202E) || c == 0x2060
        || c == 0xFEFF;
}

// The representative language of a script, for scripts reached through a text's characters.
const char* languageOfScript(Script script)
{
    switch (script)
    {
    case Script::arabic: return "Arabic";
    case Script::hebrew: return "Hebrew";
    case Script::devanagari: return "Hindi";
    case Script::thai: return "Thai";
    case Script::simplifiedChinese: return "Simplified Chinese";
    case Script::traditionalChinese: return "Chinese Traditional";
    case Script::japanese: return "Japanese";
    case Script::korean: return "Korean";
    case Script::latin: break;
    }
    return "English";
}

// Decides glyph by glyph whether a typeface has a real glyph. JUCE's FreeType typefaces number
// glyphs by character and hand out the .notdef outline for characters the font lacks, so a
// glyph is compared with the outline of a code point no font maps; GDI typefaces mark missing
// glyphs as 0xFFFF.
class GlyphChecker
{
public:
    explicit GlyphChecker(juce::Typeface& t) : typeface(t)
    {
        int probe = -1;
        if (glyphOf(0x10FFFD, probe) && probe != 0xFFFF && probe > 0)
        {
            typeface.getOutlineForGlyph(probe, notdef);
            haveNotdef = true;
        }
    }

    bool has(juce::juce_wchar c)
    {
        if (needsNoGlyph(c))
            return true;
        int glyph = -1;
        if (!glyphOf(c, glyph) || glyph <= 0 || glyph == 0xFFFF)
            return false;
        if (!haveNotdef)
            return true;
        juce::Path outline;
        typeface.getOutlineForGlyph(glyph, outline);
        if (outline.isEmpty() && isInvisibleFormatCharacter(c))
            return true;
        return !(outline == notdef);
    }

private:
    juce::Typeface& typeface;
    juce::Path notdef;
    bool haveNotdef = false;

    bool glyphOf(juce::juce_wchar c, int& glyph)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface.getGlyphPositions(juce::String::charToString(c), glyphs, offsets);
        if (glyphs.isEmpty())
            return false;
        glyph = glyphs.getFirst();
        return true;
    }
};

// A typeface drawn with thicker strokes, for a bold text where the family has no bold face.
class EmboldenedTypeface : public juce::Typeface
{
public:
    explicit EmboldenedTypeface(juce::Typeface::Ptr regular)
        : juce::Typeface(regular->getName(), "Bold"), inner(std::move(regular))
    {
    }

    float getAscent() const override { return inner->getAscent(); }
    float getDescent() const override { return inner->getDescent(); }
    float getHeightToPointsFactor() const override { return inner->getHeightToPointsFactor(); }
    // Thicker letters need a little more room each.
    float getStringWidth(const juce::String& text) override
    {
        return inner->getStringWidth(text) + extraAdvance * (float) text.length();
    }
    void getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& offsets) override
    {
        inner->getGlyphPositions(text, glyphs, offsets);
        for (int i = 0; i < offsets.size(); ++i)
            offsets.getReference(i) += extraAdvance * (float) i;
    }
    bool getOutlineForGlyph(int glyph, juce::Path& path) override
    {
        juce::Path regular;
        if (!inner->getOutlineForGlyph(glyph, regular))
            return false;
        // The outline once more, a little to the right (outlines are normalised to a height of
        // 1): both copies wind the same way, so together they fill every stem wider.
        path = regular;
        path.addPath(regular, juce::AffineTransform::translation(shift, 0.0f));
        path.setUsingNonZeroWinding(true);
        return true;
    }

private:
    static constexpr float shift = 0.06f;
    static constexpr float extraAdvance = 0.03f;
    juce::Typeface::Ptr inner;
};

juce::Typeface::Ptr emboldened(juce::Typeface::Ptr regular)
{
    if (regular == nullptr)
        return regular;
    return juce::Typeface::Ptr(new EmboldenedTypeface(std::move(regular)));
}

// Big-endian reads from font bytes, bounds checked by the callers.
std::uint32_t be32(const std::uint8_t* p)
{
    return ((std::uint32_t) p[0] << 24) | ((std::uint32_t) p[1] << 16) | ((std::uint32_t) p[2] << 8) | p[3];
}

std::uint16_t be16(const std::uint8_t* p)
{
    return (std::uint16_t) ((p[0] << 8) | p[1]);
}

// The offset of a collection face's table directory, or 0.
std::uint32_t faceDirectory(const std::uint8_t* bytes, size_t size, int index)
{
    if (size < 12 || std::memcmp(bytes, "ttcf", 4) != 0)
        return 0;
    const auto count = be32(bytes + 8);
    if (index < 0 || (std::uint32_t) index >= count || 12 + 4 * (size_t) count > size)
        return 0;
    const auto directory = be32(bytes + 12 + 4 * (size_t) index);
    if ((size_t) directory + 12 > size)
        return 0;
    const auto tables = be16(bytes + directory + 4);
    if ((size_t) directory + 12 + 16 * (size_t) tables > size)
        return 0;
    return directory;
}

juce::String decodeName(const std::uint8_t* text, size_t length, int platform)
{
    if (platform == 3 || platform == 0)
    {
        juce::String name;
        for (size_t i = 0; i + 1 < length; i += 2)
            name += juce::String::charToString((juce::juce_wchar) be16(text + i));
        return name;
    }
    return juce::String(reinterpret_cast<const char*>(text), length);
}
}

Script scriptOfLanguage(const juce::String& englishName)
{
    static const std::map<juce::String, Script> scripts {
        { "Arabic", Script::arabic },
        { "Persian", Script::arabic },
        { "Urdu", Script::arabic },
        { "Hebrew", Script::hebrew },
        { "Yiddish", Script::hebrew },
        { "Hindi", Script::devanagari },
        { "Thai", Script::thai },
        { "Simplified Chinese", Script::simplifiedChinese },
        { "Chinese Traditional", Script::traditionalChinese },
        { "Japanese", Script::japanese },
        { "Korean", Script::korean },
    };
    auto found = scripts.find(englishName);
    return found != scripts.end() ? found->second : Script::latin;
}

Script scriptOfCharacter(juce::juce_wchar c, Script context)
{
    if (within(c, 0x0590, 0x05FF) || within(c, 0xFB1D, 0xFB4F))
        return Script::hebrew;
    if (within(c, 0x0600, 0x06FF) || within(c, 0x0750, 0x077F) || within(c, 0x08A0, 0x08FF)
        || within(c, 0xFB50, 0xFDFF) || within(c, 0xFE70, 0xFEFF))
        return c == 0xFEFF ? Script::latin : Script::arabic;
    if (within(c, 0x0900, 0x097F) || within(c, 0xA8E0, 0xA8FF))
        return Script::devanagari;
    if (within(c, 0x0E00, 0x0E7F))
        return Script::thai;
    if (within(c, 0x1100, 0x11FF) || within(c, 0x3130, 0x318F) || within(c, 0xA960, 0xA97F)
        || within(c, 0xAC00, 0xD7FF))
        return Script::korean;
    if (within(c, 0x3040, 0x30FF) || within(c, 0x31F0, 0x31FF) || within(c, 0xFF66, 0xFF9F))
        return Script::japanese;
    if (isChineseCharacterOrPunctuation(c))
        return isCjk(context) ? context : Script::simplifiedChinese;
    return Script::latin;
}

juce::String sampleCharactersFor(const juce::String& englishName)
{
    static const char* const basicLatin = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,;:!?'\"()-";
    static const char* const cyrillic = "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя«»";
    static const char* const arabic = "ابتثجحخدذرزسشصضطظعغفقكلمنهويءآأؤإئىة،؛؟٠١٢٣٤٥٦٧٨٩";
    static const char* const hebrew = "אבגדהוזחטיכךלמםנןסעפףצץקרשת־׳״";

    // Letters beyond the basic ones, per language; the closing row has no language.
    enum Base { own, latinBase, cyrillicBase };
    struct Sample
    {
        const char* language;
        const char* letters;
        Base base;
    };
    static const Sample samples[] = {
        { "Afrikaans", "êëïôûáéíóúÊËÏÔÛ", latinBase },
        { "Albanian", "çëÇË", latinBase },
        { "Catalan", "àèéíïòóúüçÀÈÉÍÏÒÓÚÜÇ·", latinBase },
        { "Croatian", "čćđšžČĆĐŠŽ", latinBase },
        { "Czech", "áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ", latinBase },
        { "Danish", "æøåÆØÅ", latinBase },
        { "Dutch", "éëïóöüÉËÏÓÖÜ", latinBase },
        { "English", "", latinBase },
        { "Estonian", "äöõüšžÄÖÕÜŠŽ", latinBase },
        { "Filipino", "ñÑ", latinBase },
        { "Finnish", "äöåšžÄÖÅŠŽ", latinBase },
        { "French", "àâæçéèêëîïôœùûüÿÀÂÆÇÉÈÊËÎÏÔŒÙÛÜŸ«»", latinBase },
        { "Galician", "áéíñóúüÁÉÍÑÓÚÜ", latinBase },
        { "German", "äöüßÄÖÜ„“", latinBase },
        { "Hungarian", "áéíóöőúüűÁÉÍÓÖŐÚÜŰ", latinBase },
        { "Icelandic", "áðéíóúýþæöÁÐÉÍÓÚÝÞÆÖ", latinBase },
        { "Indonesian", "", latinBase },
        { "Irish", "áéíóúÁÉÍÓÚ", latinBase },
        { "Italian", "àèéìíîòóùúÀÈÉÌÒÙ", latinBase },
        { "Kiswahili", "", latinBase },
        { "Latvian", "āčēģīķļņšūžĀČĒĢĪĶĻŅŠŪŽ", latinBase },
        { "Lithuanian", "ąčęėįšųūžĄČĘĖĮŠŲŪŽ", latinBase },
        { "Malay", "", latinBase },
        { "Maltese", "ċġħżàèìòùĊĠĦŻ", latinBase },
        { "Norwegian", "æøåÆØÅ", latinBase },
        { "Polish", "ąćęłńóśźżĄĆĘŁŃÓŚŹŻ", latinBase },
        { "Portuguese", "áâãàçéêíóôõúÁÂÃÀÇÉÊÍÓÔÕÚ", latinBase },
        { "Romanian", "ăâîșțşţĂÂÎȘȚŞŢ„”", latinBase },
        { "Slovak", "áäčďéíĺľňóôŕšťúýžÁÄČĎÉÍĹĽŇÓÔŔŠŤÚÝŽ", latinBase },
        { "Slovenian", "čšžČŠŽ", latinBase },
        { "Spanish", "áéíñóúüÁÉÍÑÓÚÜ¿¡", latinBase },
        { "Swedish", "åäöÅÄÖ", latinBase },
        { "Turkish", "çğıİöşüÇĞÖŞÜ", latinBase },
        { "Vietnamese",
          "ăâđêôơưĂÂĐÊÔƠƯàảãáạằẳẵắặầẩẫấậèẻẽéẹềểễếệìỉĩíịòỏõóọồổỗốộờởỡớợùủũúụừửữứựỳỷỹýỵ"
          "ÀẢÃÁẠẰẲẴẮẶẦẨẪẤẬÈẺẼÉẸỀỂỄẾỆÌỈĨÍỊÒỎÕÓỌỒỔỖỐỘỜỞỠỚỢÙỦŨÚỤỪỬỮỨỰỲỶỸÝỴ",
          latinBase },
        { "Welsh", "âêîôûŵŷäëïöüÿáéíóúẁẃẅỳÂÊÎÔÛŴŶ", latinBase },
        { "Greek", "ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩαβγδεζηθικλμνξοπρσςτυφχψωάέήίόύώϊϋΐΰΆΈΉΊΌΎΏ·«»", own },
        { "Russian", "Ёё", cyrillicBase },
        { "Belarusian", "ЁёІіЎў", cyrillicBase },
        { "Bulgarian", "", cyrillicBase },
        { "Ukrainian", "ЄєІіЇїҐґʼ", cyrillicBase },
        { "Macedonian", "ЃѓЅѕЈјЉљЊњЌќЏџ", cyrillicBase },
        { "Serbian", "ЂђЈјЉљЊњЋћЏџ", cyrillicBase },
        { "Hindi",
          "अआइईउऊऋएऐओऔकखगघङचछजझञटठडढणतथदधनपफबभमयरलवशषसहािीुूृेैोौंःँ़्।॥०१२३४५६७८९", own },
        { "Thai",
          "กขฃคฅฆงจฉชซฌญฎฏฐฑฒณดตถทธนบปผฝพฟภมยรฤลฦวศษสหฬอฮฯะัาำิีึืฺุู฿เแโใไๅๆ็่้๊๋์ํ๐๑๒๓๔๕๖๗๘๙", own },
        { "Simplified Chinese", "的一是不了人我在有他这为们说国语门见长马鸟鱼东车问间简体中文，。、！？：；“”（）", own },
        { "Chinese Traditional", "的一是不了人我在有他這為們說國語門見長馬鳥魚東車問間體臺灣繁中文，。、！？：；「」（）",
          own },
        { "Japanese",
          "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをんがぎぐげござじずぜぞだ"
          "でどばびぶべぼぱぴぷぺぽゃゅょっアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリ"
          "ルレロワヲンーヴ日本語漢字、。「」！？",
          own },
        { "Korean", "가나다라마바사아자차카타파하한국어글안녕하세요습니다는은이를을의에서했었겠각낙닭값ㄱㄴㄷ，。!?", own },
        { nullptr, nullptr, own },
    };

    juce::String sample;
    const auto script = scriptOfLanguage(englishName);
    if (script == Script::arabic)
    {
        sample = utf8(arabic);
        // The positional forms and lam-alef ligatures the visual-order conversion writes.
        for (juce::juce_wchar c = 0xFE80; c <= 0xFEFC; ++c)
            sample += juce::String::charToString(c);
        if (englishName != "Arabic")
        {
            sample += utf8("پچژگکی۰۱۲۳۴۵۶۷۸۹\u200C");
            for (auto range : { std::pair<int, int> { 0xFB56, 0xFB59 }, { 0xFB7A, 0xFB7D }, { 0xFB8A, 0xFB95 },
                                { 0xFBFC, 0xFBFF } })
                for (int c = range.first; c <= range.second; ++c)
                    sample += juce::String::charToString((juce::juce_wchar) c);
        }
        return sample;
    }
    if (script == Script::hebrew)
    {
        sample = utf8(hebrew);
        // Yiddish writes the double letters and the points of its standard spelling.
        if (englishName == "Yiddish")
            sample += utf8("װױײ\u05B4\u05B7\u05B8\u05BC\u05BF\u05C2");
        return sample;
    }

    const Sample* found = nullptr;
    for (auto* s = samples; s->language != nullptr; ++s)
        if (englishName == s->language)
            found = s;

    if (found == nullptr)
        return utf8(basicLatin);
    if (found->base == latinBase)
        sample = utf8(basicLatin);
    else if (found->base == cyrillicBase)
        sample = utf8(cyrillic);
    return sample + utf8(found->letters);
}

juce::String missingCharacters(juce::Typeface& typeface, const juce::String& text)
{
    GlyphChecker checker(typeface);
    juce::String missing;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (!missing.containsChar(c) && !checker.has(c))
            missing += juce::String::charToString(c);
    }
    return missing;
}

bool isSerifFontName(const juce::String& fontName)
{
    return fontName.containsIgnoreCase("Times") || fontName.containsIgnoreCase("Serif")
        || fontName.containsIgnoreCase("Roman");
}

const juce::StringArray& fallbackFamiliesFor(Script script, bool serif)
{
    static const juce::StringArray latinSans { "Noto Sans", "DejaVu Sans", "Arial", "Segoe UI", "Tahoma",
                                               "Microsoft Sans Serif" };
    static const juce::StringArray latinSerif { "Noto Serif", "DejaVu Serif", "Times New Roman", "Noto Sans",
                                                "DejaVu Sans", "Arial", "Segoe UI", "Tahoma" };
    static const juce::StringArray arabic { "Noto Sans Arabic", "Noto Naskh Arabic", "DejaVu Sans", "Tahoma",
                                            "Arial", "Times New Roman", "Segoe UI" };
    static const juce::StringArray hebrew { "Noto Sans Hebrew", "DejaVu Sans", "Arial", "Times New Roman",
                                            "Tahoma", "Segoe UI" };
    static const juce::StringArray devanagari { "Noto Sans Devanagari", "Mangal", "Nirmala UI", "Aparajita" };
    static const juce::StringArray thai { "Noto Sans Thai", "Tahoma", "Leelawadee UI", "Leelawadee",
                                          "Angsana New" };
    static const juce::StringArray simplifiedChinese { "Noto Sans CJK SC", "Microsoft YaHei", "SimHei", "SimSun",
                                                       "NSimSun" };
    static const juce::StringArray traditionalChinese { "Noto Sans CJK TC", "Microsoft JhengHei", "PMingLiU",
                                                        "MingLiU" };
    static const juce::StringArray japanese { "Noto Sans CJK JP", "Meiryo", "Yu Gothic", "MS Gothic",
                                              "MS PGothic" };
    static const juce::StringArray korean { "Noto Sans CJK KR", "Malgun Gothic", "Gulim", "Batang" };

    switch (script)
    {
    case Script::arabic: return arabic;
    case Script::hebrew: return hebrew;
    case Script::devanagari: return devanagari;
    case Script::thai: return thai;
    case Script::simplifiedChinese: return simplifiedChinese;
    case Script::traditionalChinese: return traditionalChinese;
    case Script::japanese: return japanese;
    case Script::korean: return korean;
    case Script::latin: break;
    }
    return serif ? latinSerif : latinSans;
}

int collectionFaceCount(const void* data, size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (bytes == nullptr || size < 12 || std::memcmp(bytes, "ttcf", 4) != 0)
        return 0;
    const auto count = be32(bytes + 8);
    return 12 + 4 * (size_t) count <= size ? (int) count : 0;
}

bool collectionFaceNames(const void* data, size_t size, int index, juce::String& family, juce::String& style)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const auto directory = faceDirectory(bytes, size, index);
    if (directory == 0)
        return false;

    const auto tables = be16(bytes + directory + 4);
    for (int t = 0; t < tables; ++t)
    {
        const auto* record = bytes + directory + 12 + 16 * t;
        if (std::memcmp(record, "name", 4) != 0)
            continue;
        const size_t offset = be32(record + 8), length = be32(record + 12);
        if (offset + length > size || length < 6)
            return false;
        const auto* name = bytes + offset;
        const auto count = be16(name + 2);
        const size_t strings = offset + be16(name + 4);
        if (6 + 12 * (size_t) count > length)
            return false;

        // Best first: Windows Unicode in US English, any Windows Unicode, Macintosh Roman.
        int familyRank = 0, styleRank = 0;
        for (int i = 0; i < count; ++i)
        {
            const auto* entry = name + 6 + 12 * i;
            const int platform = be16(entry), encoding = be16(entry + 2), language = be16(entry + 4);
            const int nameId = be16(entry + 6);
            const size_t textLength = be16(entry + 8), textOffset = strings + be16(entry + 10);
            if ((nameId != 1 && nameId != 2) || textOffset + textLength > size)
                continue;
            int rank = 0;
            if (platform == 3 && (encoding == 1 || encoding == 0))
                rank = language == 0x409 ? 3 : 2;
            else if (platform == 1 && encoding == 0)
                rank = 1;
            auto& best = nameId == 1 ? familyRank : styleRank;
            if (rank > best)
            {
                best = rank;
                (nameId == 1 ? family : style) = decodeName(bytes + textOffset, textLength, platform);
            }
        }
        return familyRank > 0;
    }
    return false;
}

juce::MemoryBlock extractCollectionFace(const void* data, size_t size, int index)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const auto directory = faceDirectory(bytes, size, index);
    if (directory == 0)
        return {};

    const int tables = be16(bytes + directory + 4);
    const size_t headerSize = 12 + 16 * (size_t) tables;
    size_t total = headerSize;
    for (int t = 0; t < tables; ++t)
    {
        const auto* record = bytes + directory + 12 + 16 * t;
        const size_t offset = be32(record + 8), length = be32(record + 12);
        if (offset + length > size)
            return {};
        total += (length + 3) & ~(size_t) 3;
    }

    juce::MemoryBlock face(total, true);
    auto* out = static_cast<std::uint8_t*>(face.getData());
    std::memcpy(out, bytes + directory, headerSize);
    size_t position = headerSize;
    for (int t = 0; t < tables; ++t)
    {
        const auto* record = bytes + directory + 12 + 16 * t;
        const size_t offset = be32(record + 8), length = be32(record + 12);
        auto* newRecord = out + 12 + 16 * t;
        newRecord[8] = (std::uint8_t) (position >> 24);
        newRecord[9] = (std::uint8_t) (position >> 16);
        newRecord[10] = (std::uint8_t) (position >> 8);
        newRecord[11] = (std::uint8_t) position;
        std::memcpy(out + position, bytes + offset, length);
        position += (length + 3) & ~(size_t) 3;
    }
    return face;
}

JUCE_IMPLEMENT_SINGLETON(FontResolver)

FontResolver::~FontResolver()
{
    clearSingletonInstance();
}

FontResolver& FontResolver::instance()
{
    return *getInstance();
}

bool FontResolver::isInstalled(const juce::String& family)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (!installedKnown)
    {
        installedNames = juce::Font::findAllTypefaceNames();
        installedKnown = true;
    }
    return installedNames.contains(family, true);
}

juce::Array<juce::File> FontResolver::collectionFolders()
{
    juce::Array<juce::File> folders;
#ifdef _WIN32
    folders.add(juce::File::getSpecialLocation(juce::File::windowsSystemDirectory).getParentDirectory().getChildFile("Fonts"));
    // Under Wine the Linux system's font folder is reachable through drive Z:.
    folders.add(juce::File("Z:\\usr\\share\\fonts"));
#else
    folders.add(juce::File("/usr/share/fonts"));
    folders.add(juce::File("/usr/local/share/fonts"));
    folders.add(juce::File("~/.local/share/fonts"));
    folders.add(juce::File("~/.fonts"));
#endif
    return folders;
}

const std::vector<CollectionFace>& FontResolver::collectionFaces()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (facesScanned)
        return faces;
    facesScanned = true;

    for (const auto& folder : collectionFolders())
    {
        if (!folder.isDirectory())
            continue;
        for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*.ttc;*.TTC", juce::File::findFiles))
        {
            juce::MemoryMappedFile mapped(entry.getFile(), juce::MemoryMappedFile::readOnly);
            if (mapped.getData() == nullptr)
                continue;
            const int count = collectionFaceCount(mapped.getData(), mapped.getSize());
            for (int i = 0; i < count; ++i)
            {
                CollectionFace face { entry.getFile(), i, {}, {} };
                if (collectionFaceNames(mapped.getData(), mapped.getSize(), i, face.family, face.style))
                    faces.push_back(face);
            }
        }
    }
    return faces;
}

juce::Typeface::Ptr FontResolver::familyTypeface(const juce::String& family, bool bold)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    const auto key = family.toLowerCase() + (bold ? "|bold" : "|regular");
    if (auto found = families.find(key); found != families.end())
        return found->second;

    juce::Typeface::Ptr typeface;
    if (family.isNotEmpty() && isInstalled(family))
    {
        const auto name = installedNames[installedNames.indexOf(family, true)];
        typeface = juce::Typeface::createSystemTypefaceFor(juce::Font(name, 17.0f, bold ? juce::Font::bold : juce::Font::plain));
#ifndef _WIN32
        // GDI thickens a family without a bold face itself; FreeType draws the regular one.
        bool hasBold = false;
        for (const auto& style : juce::Font::findAllTypefaceStyles(name))
            hasBold = hasBold || style.containsIgnoreCase("Bold");
        if (bold && !hasBold)
            typeface = emboldened(typeface);
#endif
    }
    else if (family.isNotEmpty())
    {
        const CollectionFace* chosen = nullptr;
        bool chosenIsBold = false;
        for (const auto& face : collectionFaces())
        {
            if (!face.family.equalsIgnoreCase(family))
                continue;
            const bool faceIsBold = face.style.containsIgnoreCase("Bold");
            const bool plain = face.style.equalsIgnoreCase("Regular") || face.style.equalsIgnoreCase("Book");
            if (chosen == nullptr || (bold && faceIsBold && !chosenIsBold) || (!bold && plain && chosenIsBold))
            {
                chosen = &face;
                chosenIsBold = faceIsBold;
            }
        }
        if (chosen != nullptr)
        {
            juce::MemoryMappedFile mapped(chosen->file, juce::MemoryMappedFile::readOnly);
            const auto bytes = extractCollectionFace(mapped.getData(), mapped.getSize(), chosen->index);
            if (!bytes.isEmpty())
                typeface = juce::Typeface::createSystemTypefaceFor(bytes.getData(), bytes.getSize());
            if (typeface != nullptr && typeface->getName().isEmpty())
                typeface = nullptr;
            if (bold && !chosenIsBold)
                typeface = emboldened(typeface);
        }
    }

    families[key] = typeface;
    return typeface;
}

juce::Typeface::Ptr FontResolver::namedTypeface(const juce::String& fontName, bool bold)
{
    if (auto typeface = familyTypeface(fontName, bold))
        return typeface;
    // The program carries a stand-in for this one.
    if (fontName.equalsIgnoreCase("Century Gothic"))
        if (auto carried = OldSchoolLookAndFeel::carriedTypeface())
            return bold ? emboldened(carried) : carried;
    return nullptr;
}

juce::Typeface::Ptr FontResolver::typefaceForScript(Script script, bool serif, bool bold, const juce::String& sample)
{
    for (const auto& family : fallbackFamiliesFor(script, serif))
        if (auto typeface = familyTypeface(family, bold))
            if (typefaceCovers(*typeface, sample))
                return typeface;
    return nullptr;
}

juce::Typeface::Ptr FontResolver::typefaceFor(const juce::String& fontName, const juce::String& language, bool bold)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    const auto key = fontName.toLowerCase() + "|" + language + (bold ? "|bold" : "|regular");
    if (auto found = resolved.find(key); found != resolved.end())
        return found->second;

    const auto sample = sampleCharactersFor(language);
    juce::Typeface::Ptr best;
    int fewestMissing = std::numeric_limits<int>::max();
    auto consider = [&](juce::Typeface::Ptr candidate)
    {
        if (candidate == nullptr)
            return false;
        const int missing = missingCharacters(*candidate, sample).length();
        if (missing < fewestMissing)
        {
            fewestMissing = missing;
            best = candidate;
        }
        return missing == 0;
    };

    if (!consider(namedTypeface(fontName, bold)))
        for (const auto& family : fallbackFamiliesFor(scriptOfLanguage(language), isSerifFontName(fontName)))
            if (consider(familyTypeface(family, bold)))
                break;

    if (best == nullptr)
        best = juce::Typeface::createSystemTypefaceFor(
            juce::Font(juce::Font::getDefaultSansSerifFontName(), 17.0f, bold ? juce::Font::bold : juce::Font::plain));

    resolved[key] = best;
    return best;
}

float FontResolver::sizeCorrection(juce::Typeface& typeface, Script script)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    const auto key = std::make_pair(&typeface, script);
    if (auto found = corrections.find(key); found != corrections.end())
        return found->second.second;

    // A letter of the script and the part of the font height it fills in the fonts the
    // heights were chosen for (capitals of Century Gothic and Times New Roman, alef, he, ka,
    // ko kai at Angsana New's height, a Chinese character of MS Gothic and SimHei).
    juce::juce_wchar letter = 'H';
    float designed = 0.6f;
    switch (script)
    {
    case Script::arabic: letter = 0x0627, designed = 0.5f; break;
    case Script::hebrew: letter = 0x05D4, designed = 0.45f; break;
    case Script::devanagari: letter = 0x0915, designed = 0.45f; break;
    case Script::thai: letter = 0x0E01, designed = 0.3f; break;
    case Script::simplifiedChinese:
    case Script::traditionalChinese:
    case Script::japanese: letter = 0x65E5, designed = 0.75f; break;
    case Script::korean: letter = 0xD55C, designed = 0.75f; break;
    case Script::latin: break;
    }

    float correction = 1.0f;
    GlyphChecker checker(typeface);
    if (checker.has(letter))
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface.getGlyphPositions(juce::String::charToString(letter), glyphs, offsets);
        juce::Path outline;
        if (!glyphs.isEmpty())
            typeface.getOutlineForGlyph(glyphs.getFirst(), outline);
        const auto filled = outline.getBounds().getHeight();
        if (filled > 0.0f)
            correction = juce::jlimit(0.7f, 1.5f, designed / filled);
    }
    corrections[key] = { juce::Typeface::Ptr(&typeface), correction };
    return correction;
}

juce::Font FontResolver::fontOf(juce::Typeface::Ptr typeface, Script script, float nominalHeight)
{
    return juce::Font(typeface).withHeight(nominalHeight * sizeCorrection(*typeface, script));
}

juce::Font FontResolver::fontFor(const juce::String& fontName, const juce::String& language, float height, bool bold)
{
    return fontOf(typefaceFor(fontName, language, bold), scriptOfLanguage(language), height);
}

juce::Font FontResolver::fontForText(const juce::String& fontName, const juce::String& language,
                                     const juce::String& text, float height, bool bold)
{
    auto script = scriptOfLanguage(language);
    auto typeface = typefaceFor(fontName, language, bold);
    const auto missing = missingCharacters(*typeface, text);
    if (missing.isNotEmpty())
    {
        const auto other = scriptOfCharacter(missing[0], script);
        if (other != script)
        {
            auto candidate = typefaceFor(fontName, languageOfScript(other), bold);
            if (missingCharacters(*candidate, text).length() < missing.length())
            {
                typeface = candidate;
                script = other;
            }
        }
    }
    return fontOf(typeface, script, height);
}

juce::Typeface::Ptr FontResolver::typefaceForCharacter(juce::juce_wchar c, Script context, bool serif, bool bold)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    const auto script = scriptOfCharacter(c, context);
    const auto key = juce::String((int) script) + (serif ? "|serif" : "|sans") + (bold ? "|bold" : "|regular");
    auto [entry, added] = byCharacterScript.try_emplace(key);
    if (added)
        entry->second = typefaceForScript(script, serif, bold, sampleCharactersFor(languageOfScript(script)));

    const juce::String character = juce::String::charToString(c);
    if (entry->second != nullptr && typefaceCovers(*entry->second, character))
        return entry->second;
    // Symbols and rarer letters: whichever chosen family holds them.
    for (auto other : { Script::latin, Script::arabic, Script::hebrew, Script::devanagari, Script::thai,
                        Script::simplifiedChinese, Script::japanese, Script::korean })
        for (const auto& family : fallbackFamiliesFor(other, serif))
            if (auto typeface = familyTypeface(family, bold))
                if (typefaceCovers(*typeface, character))
                    return typeface;
    return nullptr;
}

void FontResolver::appendWithFallback(juce::AttributedString& target, const juce::String& text, const juce::Font& font,
                                      float nominalHeight, const juce::String& language, juce::Colour colour)
{
    auto primary = font.getTypefacePtr();
    if (primary == nullptr)
    {
        target.append(text, font, colour);
        return;
    }

    const auto context = scriptOfLanguage(language);
    const bool serif = isSerifFontName(primary->getName());
    const bool bold = font.isBold() || primary->getStyle().containsIgnoreCase("Bold");
    std::map<juce::Typeface*, std::unique_ptr<GlyphChecker>> checkers;
    auto covers = [&](juce::Typeface::Ptr typeface, juce::juce_wchar c)
    {
        auto& checker = checkers[typeface.get()];
        if (checker == nullptr)
            checker = std::make_unique<GlyphChecker>(*typeface);
        return checker->has(c);
    };

    juce::Typeface::Ptr current;
    juce::String run;
    Script runScript = context;
    auto flush = [&]
    {
        if (run.isNotEmpty())
            target.append(run, current == primary ? font : fontOf(current, runScript, nominalHeight), colour);
        run.clear();
    };

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        juce::Typeface::Ptr wanted = primary;
        if (needsNoGlyph(c))
            wanted = current != nullptr ? current : primary;
        else if (!covers(primary, c))
            if (auto other = typefaceForCharacter(c, context, serif, bold))
                wanted = other;

        if (wanted != current)
        {
            flush();
            current = wanted;
            runScript = scriptOfCharacter(c, context);
        }
        run += juce::String::charToString(c);
    }
    flush();
}
}
