/*
 * Wraps a JUCE typeface so that its glyph numbers are the font file's glyph ids taken from a
 * HarfBuzzFont, with one wrapper per typeface kept in a static map for the life of the program.
 * forTypeface builds the wrapper. An emboldened typeface is unwrapped to its regular face for
 * HarfBuzz, and the thickening is redone by overlaying each outline with a sideways-shifted copy.
 * Metrics and unshaped widths come from the wrapped typeface. Outlines are made once per glyph and
 * cached under a mutex.
 */
#include "presentation/GlyphIdTypeface.h"
#include "presentation/EmboldenedTypeface.h"
#include <map>
#include <mutex>

namespace polyglade
{
juce::Typeface::Ptr GlyphIdTypeface::forTypeface(const juce::Typeface::Ptr& original)
{
    if (original == nullptr)
        return nullptr;
    // A wrapper passed in is returned as it is, so wrappers never nest.
    if (dynamic_cast<GlyphIdTypeface*>(original.get()) != nullptr)
        return original;

    static std::mutex lock;
    // Keyed by address; storing the original pointer keeps that typeface alive, so its address is
    // never reused. A null result is stored as well, so a face HarfBuzz cannot open is not tried
    // again.
    static std::map<juce::Typeface*, std::pair<juce::Typeface::Ptr, juce::Typeface::Ptr>> made;
    std::lock_guard<std::mutex> guard(lock);
    if (auto found = made.find(original.get()); found != made.end())
        return found->second.second;

    juce::Typeface::Ptr result;
    auto* bold = dynamic_cast<EmboldenedTypeface*>(original.get());
    // HarfBuzz opens the regular face's file, and getOutlineForGlyph redraws the thickening from
    // `thicker`.
    const auto drawn = bold != nullptr ? bold->regular() : original;
    if (auto font = HarfBuzzFont::forTypeface(drawn))
        result = new GlyphIdTypeface(original, font, bold != nullptr);
    made[original.get()] = { original, result };
    return result;
}

GlyphIdTypeface::GlyphIdTypeface(juce::Typeface::Ptr original, HarfBuzzFont::Ptr harfBuzz, bool embolden)
    : juce::Typeface(original->getName() + " (glyph ids)", original->getStyle()),
      wrapped(std::move(original)),
      font(std::move(harfBuzz)),
      thicker(embolden),
      extra(embolden ? EmboldenedTypeface::extraAdvance : 0.0f)
{
    // Starts true; any one of these Latin letters mapping to glyph 0 turns it off, and then edge
    // tables skip JUCE's vertical hinting.
    hasLatinLetters = true;
    for (auto p = juce::CharPointer_ASCII("BDEFPRTZOQacegmnopqrsuvwxyLC"); !p.isEmpty();)
        if (font->glyphOf(p.getAndAdvance()) == 0)
            hasLatinLetters = false;
}

juce::EdgeTable* GlyphIdTypeface::getEdgeTableForGlyph(int glyph, const juce::AffineTransform& transform, float fontHeight)
{
    juce::Path path;
    if (!getOutlineForGlyph(glyph, path) || path.isEmpty())
        return nullptr;
    if (hasLatinLetters)
        applyVerticalHintingTransform(fontHeight, path);
    // The transformed path's bounds are rounded outwards and widened by one pixel on the left and
    // the right.
    return new juce::EdgeTable(path.getBoundsTransformed(transform).getSmallestIntegerContainer().expanded(1, 0), path,
                               transform);
}

void GlyphIdTypeface::getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& offsets)
{
    // Character by character, in this typeface's numbering.
    wrapped->getGlyphPositions(text, glyphs, offsets);
    // Offsets stay as the wrapped typeface measured them, character by character; only the glyph
    // numbers are replaced. If it returned fewer glyphs than there are characters, the loop stops
    // at its count.
    int i = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty() && i < glyphs.size(); ++i)
        glyphs.set(i, font->glyphOf(p.getAndAdvance()));
}

bool GlyphIdTypeface::getOutlineForGlyph(int glyph, juce::Path& path)
{
    {
        std::lock_guard<std::mutex> guard(outlinesLock);
        // The lock is released while the outline is built, so two threads may build the same
        // glyph; emplace keeps whichever was stored first.
        if (auto found = outlines.find(glyph); found != outlines.end())
        {
            path = found->second;
            return true;
        }
    }
    juce::Path regular;
    if (!font->outline(glyph, regular))
        return false;
    path = regular;
    if (thicker)
    {
        // The copy is shifted right by EmboldenedTypeface::shift; non-zero winding makes the
        // overlap fill instead of cancelling out.
        path.addPath(regular, juce::AffineTransform::translation(EmboldenedTypeface::shift, 0.0f));
        path.setUsingNonZeroWinding(true);
    }
    std::lock_guard<std::mutex> guard(outlinesLock);
    outlines.emplace(glyph, path);
    return true;
}
}
