#pragma once
#include "presentation/HarfBuzzFont.h"
#include <juce_graphics/juce_graphics.h>
#include <mutex>
#include <unordered_map>

namespace polyglade
{
// A typeface whose glyph numbers are the font file's glyph ids, as shaping hands them out,
// so that JUCE draws shaped glyphs through its usual glyph cache. JUCE's own typefaces number
// glyphs by character on Linux, which cannot say which of several forms of a letter is meant.
// Its name differs from the typeface it wraps: JUCE caches glyphs by font name and number.
class GlyphIdTypeface : public juce::Typeface
{
public:
    // The typeface for `original` (shared, one per typeface); null when HarfBuzz cannot open
    // its file. An emboldened typeface gives the regular face's glyphs drawn thicker.
    static juce::Typeface::Ptr forTypeface(const juce::Typeface::Ptr& original);

    GlyphIdTypeface(juce::Typeface::Ptr original, HarfBuzzFont::Ptr font, bool embolden);

    const HarfBuzzFont::Ptr& harfBuzzFont() const { return font; }
    const juce::Typeface::Ptr& original() const { return wrapped; }
    // The extra advance each glyph gets, in height units (thickened faces need room).
    float extraAdvance() const { return extra; }

    float getAscent() const override { return wrapped->getAscent(); }
    float getDescent() const override { return wrapped->getDescent(); }
    float getHeightToPointsFactor() const override { return wrapped->getHeightToPointsFactor(); }
    // Unshaped measures, for callers that ask JUCE's usual questions of this typeface.
    float getStringWidth(const juce::String& text) override { return wrapped->getStringWidth(text); }
    void getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& offsets) override;
    bool getOutlineForGlyph(int glyph, juce::Path& path) override;
    // JUCE lines small glyphs up with the heights of Latin letters; a font without them (Thai,
    // Devanagari) would be squeezed by its missing-glyph box, marks pressed into their letters.
    juce::EdgeTable* getEdgeTableForGlyph(int glyph, const juce::AffineTransform& transform, float fontHeight) override;

private:
    juce::Typeface::Ptr wrapped;
    HarfBuzzFont::Ptr font;
    bool thicker = false;
    float extra = 0.0f;
    bool hasLatinLetters = false;
    // Outlines once made, as JUCE's own typefaces keep them: the glyph cache asks again for
    // every size and whenever it has dropped a glyph.
    std::mutex outlinesLock;
    std::unordered_map<int, juce::Path> outlines;
};
}
