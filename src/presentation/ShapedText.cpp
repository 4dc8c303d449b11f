/*
 * Shapes one line of text into glyph ids and pen positions, then hands them to JUCE's layout or
 * glyph arrangement. Each constructor splits the text into code points, zeroes a per-character
 * advance table and calls shapeRun once for each font range. shapeRun appends runs and glyphs and
 * moves the running width along, so pen positions follow the order of those calls. Typefaces that
 * GlyphIdTypeface serves are shaped with HarfBuzz one script piece at a time; other typefaces fall
 * back to JUCE's own glyph positions.
 */
#include "presentation/ShapedText.h"
#include "presentation/GlyphIdTypeface.h"
#include <hb.h>

namespace polyglade
{
namespace
{
bool isWhitespace(juce::juce_wchar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x00A0 || c == 0x3000;
}

// Characters of these kinds never start a new piece; they stay in whatever piece they fall in.
bool joinsAnyScript(hb_script_t script)
{
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}
}

ShapedText::ShapedText(const juce::String& t, const juce::Font& font, juce::Colour colour) : text(t)
{
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        characters.push_back(p.getAndAdvance());
    characterAdvance.assign(characters.size(), 0.0f);
    shapeRun(font, colour, { 0, (int) characters.size() });
}

ShapedText::ShapedText(const juce::AttributedString& attributed, juce::Range<int> range)
{
    const auto& all = attributed.getText();
    text = all.substring(range.getStart(), range.getEnd());
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        characters.push_back(p.getAndAdvance());
    characterAdvance.assign(characters.size(), 0.0f);
    for (int i = 0; i < attributed.getNumAttributes(); ++i)
    {
        const auto& attribute = attributed.getAttribute(i);
        // The attribute's range is clipped to the requested range and shifted to local indices.
        // Example: range [10, 30) with attribute [5, 15) clips to [10, 15), which is shaped as [0,
        // 5).
        const auto part = attribute.range.getIntersectionWith(range);
        if (!part.isEmpty())
            shapeRun(attribute.font, attribute.colour, part - range.getStart());
    }
}

void ShapedText::shapeRun(const juce::Font& font, juce::Colour colour, juce::Range<int> range)
{
    const float height = font.getHeight();
    const float horizontal = font.getHorizontalScale();
    auto original = font.getTypefacePtr();
    auto glyphTypeface = GlyphIdTypeface::forTypeface(original);
    auto* byId = dynamic_cast<GlyphIdTypeface*>(glyphTypeface.get());

    if (byId == nullptr)
    {
        // No file to shape from: JUCE's own glyphs, character by character.
        Run run { font, font, colour, range, false };
        runs.push_back(run);
        const auto part = text.substring(range.getStart(), range.getEnd());
        juce::Array<int> ids;
        juce::Array<float> offsets;
        font.getGlyphPositions(part, ids, offsets);
        // Glyph i is taken to belong to character start + i. The loop stops at whichever is
        // shorter, the glyph count or the range.
        for (int i = 0; i < ids.size() && i < range.getLength(); ++i)
        {
            const int cluster = range.getStart() + i;
            const float advance = offsets[i + 1] - offsets[i];
            glyphs.push_back({ ids[i], (int) runs.size() - 1, cluster, width, 0.0f, 0.0f, advance,
                               isWhitespace(characters[(size_t) cluster]) });
            characterAdvance[(size_t) cluster] += advance;
            width += advance;
        }
        return;
    }

    const auto drawFont = juce::Font(glyphTypeface).withHeight(height).withHorizontalScale(horizontal);
    // HarfBuzz positions are in font units, and unit turns them into pixels at this height. extra
    // is a fixed amount added to every glyph's advance.
    const float unit = byId->harfBuzzFont()->unitScale() * height;
    const float extra = byId->extraAdvance() * height * horizontal;
    auto* unicode = hb_unicode_funcs_get_default();

    // Pieces of one script: characters common to all scripts stay with their neighbours.
    int start = range.getStart();
    while (start < range.getEnd())
    {
        hb_script_t script = HB_SCRIPT_COMMON;
        int end = start;
        // The first character with a script of its own fixes the piece's script, and the next
        // character with a different script ends the piece. In "ab אב", the space joins the Latin
        // piece [0, 3) and the Hebrew piece starts at 3.
        for (; end < range.getEnd(); ++end)
        {
            const auto s = hb_unicode_script(unicode, (hb_codepoint_t) characters[(size_t) end]);
            if (joinsAnyScript(s))
                continue;
            if (joinsAnyScript(script))
                script = s;
            else if (s != script)
                break;
        }

        runs.push_back({ drawFont, font, colour, { start, end }, true });
        auto* buffer = hb_buffer_create();
        // The whole paragraph goes in, with only [start, end) as the item. HarfBuzz therefore sees
        // the neighbouring characters as context and reports clusters as indices into the full
        // characters array.
        hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(characters.data()), (int) characters.size(),
                            (unsigned int) start, end - start);
        // Always left to right, because right-to-left text arrives in visual order already.
        hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
        // A piece made only of common characters is shaped as Latin.
        hb_buffer_set_script(buffer, joinsAnyScript(script) ? HB_SCRIPT_LATIN : script);
        hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
        hb_shape(byId->harfBuzzFont()->handle(), buffer, nullptr, 0);

        unsigned int count = 0;
        const auto* info = hb_buffer_get_glyph_infos(buffer, &count);
        const auto* positions = hb_buffer_get_glyph_positions(buffer, &count);
        for (unsigned int i = 0; i < count; ++i)
        {
            const int cluster = (int) info[i].cluster;
            const float advance = (float) positions[i].x_advance * unit * horizontal + extra;
            // HarfBuzz's y grows upwards, so the y offset is negated to match Glyph's downward y.
            glyphs.push_back({ (int) info[i].codepoint, (int) runs.size() - 1, cluster, width,
                               (float) positions[i].x_offset * unit * horizontal, -(float) positions[i].y_offset * unit,
                               advance, isWhitespace(characters[(size_t) cluster]) });
            // A cluster's whole advance is booked on its first character, so the other characters
            // of a ligature keep zero. widthOf therefore counts a ligature only when its first
            // character is inside the range.
            characterAdvance[(size_t) cluster] += advance;
            width += advance;
        }
        hb_buffer_destroy(buffer);
        start = end;
    }
}

float ShapedText::widthOf(juce::Range<int> range) const
{
    float sum = 0.0f;
    // The range is clipped to the stored characters, so ends outside them add nothing.
    for (int i = juce::jmax(0, range.getStart()); i < juce::jmin(range.getEnd(), (int) characterAdvance.size()); ++i)
        sum += characterAdvance[(size_t) i];
    return sum;
}

float ShapedText::visibleWidthOf(juce::Range<int> range) const
{
    int end = juce::jmin(range.getEnd(), (int) characters.size());
    // Example: "ab  " with range [0, 4) is measured as [0, 2).
    while (end > range.getStart() && isWhitespace(characters[(size_t) end - 1]))
        --end;
    return widthOf({ range.getStart(), end });
}

float ShapedText::getAscent() const
{
    float ascent = 0.0f;
    // The tallest ascent among the runs' source fonts, or 0 when there are no runs.
    for (const auto& run : runs)
        ascent = juce::jmax(ascent, run.sourceFont.getAscent());
    return ascent;
}

float ShapedText::getHeight() const
{
    float height = 0.0f;
    for (const auto& run : runs)
        height = juce::jmax(height, run.sourceFont.getHeight());
    return height;
}

void ShapedText::addTo(juce::TextLayout::Line& line, juce::Range<int> range, float x) const
{
    juce::TextLayout::Run* current = nullptr;
    int currentRun = -1;
    float start = -1.0f;
    for (const auto& glyph : glyphs)
    {
        if (!range.contains(glyph.cluster))
            continue;
        // Pens are measured from the first glyph inside the range, so that glyph lands at x.
        if (start < 0.0f)
            start = glyph.pen;
        // A new layout run starts each time the glyph's run index changes. line.runs, a JUCE
        // OwnedArray, takes ownership of it.
        if (glyph.run != currentRun)
        {
            currentRun = glyph.run;
            const auto& run = runs[(size_t) glyph.run];
            current = new juce::TextLayout::Run(run.characters.getIntersectionWith(range), 0);
            current->font = run.font;
            current->colour = run.colour;
            line.runs.add(current);
        }
        current->glyphs.add(juce::TextLayout::Glyph(glyph.id, { x + glyph.pen - start + glyph.xOffset, glyph.yOffset },
                                                    glyph.advance));
    }
}

void ShapedText::addTo(juce::GlyphArrangement& arrangement, float x, float baseline) const
{
    // Every glyph is added, with no range filter, each at x plus its pen.
    for (const auto& glyph : glyphs)
    {
        const auto& run = runs[(size_t) glyph.run];
        arrangement.addGlyph(juce::PositionedGlyph(run.font, characters[(size_t) glyph.cluster], glyph.id,
                                                   x + glyph.pen + glyph.xOffset, baseline + glyph.yOffset,
                                                   glyph.advance, glyph.whitespace));
    }
}
}
