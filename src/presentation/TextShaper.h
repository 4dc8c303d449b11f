#pragma once
#include "presentation/ShapedText.h"
#include <juce_graphics/juce_graphics.h>

namespace polyglade
{
// Lays out and draws text through shaping; every text the program draws in a language's own
// script goes through here.
class TextShaper
{
public:
    // Like juce::TextLayout::createLayout: the text wrapped at spaces to `maxWidth` by its shaped
    // widths (a word wider than that gets a line of its own), line breaks kept, each line placed
    // by the text's justification. The layout's glyphs are the shaped ones.
    static juce::TextLayout layout(const juce::AttributedString& text, float maxWidth);

    // The shaped width of a one-line text.
    static float width(const juce::String& text, const juce::Font& font);

    // Draws a text in `area` by `justification`, in the graphics context's colour: wrapped when
    // it is wider than the area and may take more lines, else squeezed sideways down to
    // `minimumHorizontalScale` and cut at the area's edge.
    static void drawText(juce::Graphics& g, const juce::String& text, const juce::Font& font,
                         juce::Rectangle<float> area, juce::Justification justification, int maximumLines = 1,
                         float minimumHorizontalScale = 0.7f);
};
}
