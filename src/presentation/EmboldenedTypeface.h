#pragma once
#include <juce_graphics/juce_graphics.h>

namespace polyglade
{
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

    const juce::Typeface::Ptr& regular() const { return inner; }

    // How far the second copy of an outline is moved, in units of the font height.
    static constexpr float shift = 0.06f;
    // The extra advance of each letter, in units of the font height.
    static constexpr float extraAdvance = 0.03f;

private:
    juce::Typeface::Ptr inner;
};
}
