#pragma once
#include <juce_core/juce_core.h>
#include <mutex>
#include <vector>

namespace polyglade
{
// Font collections (.ttc): JUCE's scan of the system's fonts passes them over, so their faces
// are found here and loaded from their bytes.
struct CollectionFace
{
    juce::File file;
    int index = 0;
    juce::String family, style;
};

// The number of faces in a font collection's bytes; 0 when they are not a collection.
int collectionFaceCount(const void* data, size_t size);
// Family and style of one face of a collection (Windows names, else Macintosh names).
bool collectionFaceNames(const void* data, size_t size, int index, juce::String& family, juce::String& style);
// One face of a collection as a font file of its own; empty when the bytes are damaged.
juce::MemoryBlock extractCollectionFace(const void* data, size_t size, int index);

// The collection faces found in the font folders, scanned once, on first use.
class FontCollection
{
public:
    const std::vector<CollectionFace>& faces();

    // Folders searched for collections.
    static juce::Array<juce::File> folders();

private:
    std::mutex lock;
    std::vector<CollectionFace> found;
    bool scanned = false;
};
}
