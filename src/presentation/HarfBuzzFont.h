#pragma once
#include "presentation/FontFileData.h"
#include <juce_graphics/juce_graphics.h>

struct hb_font_t;

namespace polyglade
{
// A font file opened for HarfBuzz: shapes text into the file's glyph ids and draws their
// outlines. Positions and outlines come in the typeface's own units, where JUCE's font height
// is 1, so that a shaped text has the size JUCE gives the same font.
class HarfBuzzFont : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<HarfBuzzFont>;

    // The font for a typeface JUCE draws (shared, made once per typeface); null when the
    // typeface's file cannot be found or read.
    static Ptr forTypeface(const juce::Typeface::Ptr& typeface);

    HarfBuzzFont(FontFileData::Face face, const juce::Typeface::Ptr& typeface);
    ~HarfBuzzFont() override;

    bool isValid() const { return font != nullptr; }
    hb_font_t* handle() const { return font; }

    // One font unit in the typeface's height units.
    float unitScale() const { return scale; }

    // A glyph's outline in height units, y growing downwards, as JUCE's typefaces give it.
    bool outline(int glyph, juce::Path& path) const;

    // The glyph the font maps a character to; 0 when it has none.
    int glyphOf(juce::juce_wchar c) const;

private:
    FontFileData::Face file;
    hb_font_t* font = nullptr;
    float scale = 1.0f;
};
}
