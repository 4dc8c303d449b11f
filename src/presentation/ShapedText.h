#pragma once
#include <juce_graphics/juce_graphics.h>
#include <vector>

namespace polyglade
{
// One paragraph (no line breaks) of text shaped with HarfBuzz: the font file's glyph ids and
// their positions, run by run, where a run is one font and one script. Texts come in the
// order they are drawn in: right-to-left texts are in visual order already (FriBidi decides
// it), so every run is shaped left to right. A run whose typeface's file cannot be read keeps
// JUCE's unshaped glyphs.
class ShapedText
{
public:
    struct Run
    {
        juce::Font font;        // the font it is drawn with (glyph ids when shaped)
        juce::Font sourceFont;  // the font it was asked for
        juce::Colour colour;
        juce::Range<int> characters;
        bool shaped = false;
    };

    struct Glyph
    {
        int id = 0;
        int run = 0;
        int cluster = 0;      // the first character of the glyph's cluster
        float pen = 0.0f;     // the pen position before the glyph, from the paragraph's start
        float xOffset = 0.0f, yOffset = 0.0f; // y grows downwards
        float advance = 0.0f;
        bool whitespace = false;
    };

    ShapedText() = default;

    // The text in one font.
    ShapedText(const juce::String& text, const juce::Font& font, juce::Colour colour = juce::Colours::black);
    // Characters [range) of an attributed text, each attribute in its font and colour.
    ShapedText(const juce::AttributedString& text, juce::Range<int> range);

    const juce::String& getText() const { return text; }
    const std::vector<juce::juce_wchar>& getCharacters() const { return characters; }
    const std::vector<Run>& getRuns() const { return runs; }
    const std::vector<Glyph>& getGlyphs() const { return glyphs; }

    float getWidth() const { return width; }
    // The advance of characters [range), glyphs counted by their cluster.
    float widthOf(juce::Range<int> range) const;
    // Trailing spaces of a line take room but show nothing: the width without them.
    float visibleWidthOf(juce::Range<int> range) const;

    float getAscent() const;
    float getHeight() const;

    // Adds the glyphs of characters [range) to a layout line, the first at x.
    void addTo(juce::TextLayout::Line& line, juce::Range<int> range, float x) const;
    // Adds all glyphs with the pen starting at (x, baseline).
    void addTo(juce::GlyphArrangement& glyphs, float x, float baseline) const;

private:
    juce::String text;
    std::vector<juce::juce_wchar> characters;
    std::vector<Run> runs;
    std::vector<Glyph> glyphs;
    std::vector<float> characterAdvance; // by cluster start
    float width = 0.0f;

    void shapeRun(const juce::Font& font, juce::Colour colour, juce::Range<int> range);
};
}
