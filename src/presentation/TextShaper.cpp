/*
 * Builds juce::TextLayout objects and draws strings from glyph runs shaped by ShapedText. layout
 * splits the text into paragraphs at newlines, shapes each paragraph once, and breaks it greedily
 * by shaped width at spaces and after Chinese or Japanese characters. A thread-local cache keyed
 * by the text and its attributes keeps the shaped paragraphs, so calls that lay the same text out
 * at many widths shape it only once. drawText takes a single-line path that squeezes the font
 * sideways to fit; otherwise it calls layout and copies the glyphs into a GlyphArrangement so they
 * draw in the context's colour.
 */
#include "presentation/TextShaper.h"

namespace polyglade
{
namespace
{
bool isSpace(juce::juce_wchar c)
{
    // Only space and tab count; other whitespace is not a break point.
    return c == ' ' || c == '\t';
}

// Chinese and Japanese write no spaces: a line may end after any of their characters.
bool breaksBetween(juce::juce_wchar c)
{
    // The break falls after such a character, never before it; layout's word loop applies this.
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF)
        || (c >= 0x20000 && c <= 0x2FFFF);
}

// What decides a text's shaping: its characters and each attribute's range, typeface, size
// and colour.
juce::String shapingKey(const juce::AttributedString& text)
{
    // The text comes first; each attribute follows behind a \x01 separator.
    juce::String key = text.getText();
    for (int i = 0; i < text.getNumAttributes(); ++i)
    {
        const auto& a = text.getAttribute(i);
        // The typeface is keyed by its object's address, so two fonts give the same key only when
        // they share the typeface object.
        key << "\x01" << a.range.getStart() << ":" << a.range.getEnd() << ":"
            << juce::String::toHexString((juce::pointer_sized_int) a.font.getTypefacePtr().get()) << ":"
            << a.font.getHeight() << ":" << a.font.getHorizontalScale() << ":" << (int) a.colour.getARGB();
    }
    return key;
}

// The paragraphs of the text last laid out: line balancing lays one text out at many widths,
// and shaping it again for each would cost more than all the rest.
struct LastShaped
{
    juce::String key;
    // Each paragraph's code-point range within the text, with its shaped form; shared_ptr keeps
    // entries stable while the vector grows.
    std::vector<std::pair<juce::Range<int>, std::shared_ptr<const ShapedText>>> paragraphs;
};
}

juce::TextLayout TextShaper::layout(const juce::AttributedString& text, float maxWidth)
{
    juce::TextLayout result;
    // Sets the justification and an empty layout; the lines are added below.
    juce::AttributedString empty;
    empty.setJustification(text.getJustification());
    // Laying out an empty text leaves no lines but stores the justification and width; the lines
    // are added one by one below.
    result.createLayout(empty, maxWidth);

    const auto justification = text.getJustification();
    // juce::String indexes UTF-8 from its start: the characters once, as code points.
    std::vector<juce::juce_wchar> all;
    // Index i is the i-th code point; every range below counts code points.
    for (auto p = text.getText().getCharPointer(); !p.isEmpty();)
        all.push_back(p.getAndAdvance());
    const int length = (int) all.size();
    float y = 0.0f;

    // One cache per thread, so no locking; it holds only the last text, and any other key drops
    // everything.
    thread_local LastShaped last;
    const auto key = shapingKey(text);
    if (key != last.key)
    {
        last.key = key;
        last.paragraphs.clear();
    }
    auto shapedParagraph = [&](juce::Range<int> range) -> const ShapedText&
    {
        // A linear search, with at most one entry per paragraph of the current text.
        for (const auto& [known, shaped] : last.paragraphs)
            if (known == range)
                return *shaped;
        last.paragraphs.emplace_back(range, std::make_shared<const ShapedText>(text, range));
        return *last.paragraphs.back().second;
    };

    auto addLine = [&](const ShapedText& shaped, juce::Range<int> paragraph, juce::Range<int> lineRange)
    {
        // Ranges inside shaped start at the paragraph, so the line range is shifted. Centring
        // example: maxWidth 200 and a 120 px line give x = 40.
        const float lineWidth = shaped.visibleWidthOf(lineRange - paragraph.getStart());
        float x = 0.0f;
        if (justification.testFlags(juce::Justification::horizontallyCentred))
            x = (maxWidth - lineWidth) / 2.0f;
        else if (justification.testFlags(juce::Justification::right))
            x = maxWidth - lineWidth;
        const float ascent = shaped.getAscent();
        const float height = shaped.getHeight();
        // The baseline sits at y + ascent; the descent is the rest of the line height.
        auto line = std::make_unique<juce::TextLayout::Line>(lineRange, juce::Point<float>(0.0f, y + ascent), ascent,
                                                              height - ascent, 0.0f, 1);
        // Trailing spaces are left out, so that line lengths compare the visible text.
        auto visible = lineRange - paragraph.getStart();
        while (visible.getLength() > 0 && isSpace(shaped.getCharacters()[(size_t) visible.getEnd() - 1]))
            visible.setEnd(visible.getEnd() - 1);
        shaped.addTo(*line, visible, x);
        // Without a run, an empty line would have no height and the lines below would move up.
        if (line->runs.isEmpty())
        {
            // An empty line still takes its height; it holds one run without glyphs.
            auto* run = new juce::TextLayout::Run(lineRange, 0);
            run->font = shaped.getRuns().empty() ? juce::Font() : shaped.getRuns().front().font;
            line->runs.add(run);
        }
        result.addLine(std::move(line));
        // Lines are stacked by the paragraph's height with no extra leading.
        y += height;
    };

    int paragraphStart = 0;
    // The <= means a text ending in '\n' gets a last empty paragraph, and an empty text yields one
    // empty line.
    while (paragraphStart <= length)
    {
        int paragraphEnd = paragraphStart;
        while (paragraphEnd < length && all[(size_t) paragraphEnd] != '\n')
            ++paragraphEnd;
        const juce::Range<int> paragraph(paragraphStart, paragraphEnd);
        int lineEnd = paragraphEnd;
        // A '\r' before the '\n' is kept out of both the shaped range and the line.
        if (paragraphEnd > paragraphStart && all[(size_t) paragraphEnd - 1] == '\r')
            lineEnd = paragraphEnd - 1;
        const ShapedText& shaped = shapedParagraph({ paragraphStart, lineEnd });
        const int end = lineEnd - paragraphStart;

        // Greedy breaking at spaces by shaped widths.
        int lineStart = 0, position = 0;
        bool any = false;
        // With an empty paragraph the body runs once and adds nothing; the line after the loop
        // supplies the empty line.
        while (position < end || !any)
        {
            int wordEnd = position;
            // The wordEnd > position test takes at least one character per word, so the loop
            // always advances.
            while (wordEnd < end && !isSpace(all[(size_t) (paragraphStart + wordEnd)])
                   && !(wordEnd > position && breaksBetween(all[(size_t) (paragraphStart + wordEnd - 1)])))
                ++wordEnd;
            int spaceEnd = wordEnd;
            while (spaceEnd < end && isSpace(all[(size_t) (paragraphStart + spaceEnd)]))
                ++spaceEnd;
            // A line breaks before the word that would overflow it. With maxWidth 100 and "aaa
            // bbb" measuring 110, "aaa " becomes a line (its space is trimmed in addLine) and
            // "bbb" starts the next. The position > lineStart test leaves a word wider than
            // maxWidth alone on its line.
            if (position > lineStart && shaped.visibleWidthOf({ lineStart, wordEnd }) > maxWidth)
            {
                addLine(shaped, paragraph, { paragraphStart + lineStart, paragraphStart + position });
                lineStart = position;
            }
            position = spaceEnd;
            any = true;
            if (position >= end)
                break;
        }
        // The last line of each paragraph is always added.
        addLine(shaped, paragraph, { paragraphStart + lineStart, paragraphStart + end });

        if (paragraphEnd >= length)
            break;
        paragraphStart = paragraphEnd + 1;
    }

    // Sets the layout's width and height from the lines just added.
    result.recalculateSize();
    return result;
}

float TextShaper::width(const juce::String& text, const juce::Font& font)
{
    // Shapes the text each call, without the cache.
    return ShapedText(text, font).getWidth();
}

void TextShaper::drawText(juce::Graphics& g, const juce::String& text, const juce::Font& font,
                          juce::Rectangle<float> area, juce::Justification justification, int maximumLines,
                          float minimumHorizontalScale)
{
    // Empty text or an empty area draws nothing.
    if (text.isEmpty() || area.isEmpty())
        return;
    ShapedText line(text, font);
    // The single-line path: no line breaks, and the text either fits or may not wrap.
    if (!text.containsAnyOf("\r\n") && (line.getWidth() <= area.getWidth() || maximumLines <= 1))
    {
        auto drawn = font;
        if (line.getWidth() > area.getWidth() && line.getWidth() > 0.0f)
        {
            // For example, a 100 px line in an 80 px area gets 0.8; a 200 px line would get 0.4,
            // raised to the 0.7 minimum and then cut by the clip.
            const float squeeze = juce::jmax(minimumHorizontalScale, area.getWidth() / line.getWidth());
            drawn = font.withHorizontalScale(font.getHorizontalScale() * squeeze);
            line = ShapedText(text, drawn);
        }
        juce::GlyphArrangement glyphs;
        // Glyphs are placed with the baseline at the ascent, at the origin, then moved to the
        // justified box.
        line.addTo(glyphs, 0.0f, drawn.getAscent());
        const auto bounds = juce::Rectangle<float>(line.getWidth(), drawn.getHeight());
        const auto placed = justification.appliedToRectangle(bounds, area);
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(area.getSmallestIntegerContainer());
        glyphs.draw(g, juce::AffineTransform::translation(placed.getX(), placed.getY()));
        return;
    }

    juce::AttributedString attributed;
    attributed.append(text, font);
    // Vertical placement is applied to the whole block below, so the layout's lines start at the
    // top.
    attributed.setJustification(justification.getOnlyHorizontalFlags() | juce::Justification::top);
    const auto laidOut = layout(attributed, area.getWidth());
    const auto bounds = juce::Rectangle<float>(laidOut.getWidth(), laidOut.getHeight());
    const auto placed = justification.appliedToRectangle(bounds, area);
    // Drawn as glyphs in the context's colour, which a layout's runs would replace.
    juce::GlyphArrangement glyphs;
    for (const auto& laidOutLine : laidOut)
        for (const auto* run : laidOutLine.runs)
            for (const auto& glyph : run->glyphs)
                glyphs.addGlyph(juce::PositionedGlyph(run->font, ' ', glyph.glyphCode,
                                                      placed.getX() + laidOutLine.lineOrigin.x + glyph.anchor.x,
                                                      placed.getY() + laidOutLine.lineOrigin.y + glyph.anchor.y,
                                                      glyph.width, false));
    juce::Graphics::ScopedSaveState state(g);
    // Lines that go past the area are cut here.
    g.reduceClipRegion(area.getSmallestIntegerContainer());
    glyphs.draw(g);
}
}
