#include "presentation/FontResolver.h"
#include "presentation/CarriedFont.h"
#include "presentation/EmboldenedTypeface.h"
#include "presentation/FontFileData.h"
#include <limits>

namespace polyglade
{
namespace
{
bool within(juce::juce_wchar c, juce::juce_wchar first, juce::juce_wchar last)
{
    return c >= first && c <= last;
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

juce::Typeface::Ptr emboldened(juce::Typeface::Ptr regular)
{
    if (regular == nullptr)
        return regular;
    return juce::Typeface::Ptr(new EmboldenedTypeface(std::move(regular)));
}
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
        for (const auto& face : collections.faces())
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
            {
                typeface = juce::Typeface::createSystemTypefaceFor(bytes.getData(), bytes.getSize());
                FontFileData::remember(typeface, bytes.getData(), bytes.getSize());
            }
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
        if (auto carried = CarriedFont::typeface())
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