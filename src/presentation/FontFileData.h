#pragma once
#include <juce_graphics/juce_graphics.h>
#include <map>
#include <mutex>

namespace polyglade
{
// The bytes of the font file a typeface draws from, which shaping reads: JUCE's typefaces do
// not hand them out. Typefaces made from bytes (collection faces, the carried font) are
// remembered when they are made; installed families are looked up by family and style, through
// fontconfig on Linux and GDI's GetFontData on Windows.
class FontFileData
{
public:
    struct Face
    {
        juce::MemoryBlock bytes;
        int index = 0; // the face inside a collection
    };

    // Records the bytes a typeface was made from.
    static void remember(const juce::Typeface::Ptr& typeface, const void* data, size_t size);

    // The face a typeface draws from; false when it cannot be found.
    static bool find(const juce::Typeface::Ptr& typeface, Face& face);

private:
    static bool platformFind(const juce::String& family, const juce::String& style, Face& face);
};
}
