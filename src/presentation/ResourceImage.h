#pragma once
#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>

// A resource of the program, found by type name and id, optionally decoded. The caller
// creates the record, sets the options and frees it (or lets it go out of scope).
struct ResourceImage
{
    ResourceImage() = default;
    ResourceImage(bool trim, bool drawable, bool raw) : trimToOpaque(trim), asDrawable(drawable), rawOnly(raw) {}
    ~ResourceImage() { free(); }
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    // Drops the decoded picture and forgets the bytes.
    void free();

    uint32_t size = 0;
    const void* data = nullptr; // points into the program's own resources: never freed

    bool trimToOpaque = false;
    bool asDrawable = false;
    bool rawOnly = false;

    juce::Image image;
    std::unique_ptr<juce::Drawable> drawable;
    std::unique_ptr<juce::Rectangle<int>> drawableBounds;
};

namespace polyglade
{
// Type names as the resource list spells them: "PNG", "RCDATA", "DLL", "EXE",
// "TranslationFile", "ICON".
bool loadResource(ResourceImage& record, int id, const char* type);

// Writes a resource's bytes over `target` through a temporary file in the same folder;
// a resource that does not exist deletes the target. Failures are silent: the older
// file of the same name stays in use.
void extractResource(int id, const char* type, const juce::File& target);

// The bytes of a resource, or an empty block.
juce::MemoryBlock resourceBytes(int id, const char* type);

// Crops a picture with alpha to the bounding box of its pixels with alpha >= 128.
// A picture without such pixels, or without alpha, is returned unchanged.
juce::Image trimImageToOpaque(const juce::Image& image);

// The union of the pixels whose alpha is at least `minimumAlpha`, as rectangles (one
// run of pixels per rectangle, merged where the rectangle list can).
juce::RectangleList<int> opaqueOutline(const juce::Image& image, int minimumAlpha = 128);

// The folder "Polyglade" in the user's documents folder, created (with missing parents)
// when it does not exist.
juce::File programFolder();

namespace detail
{
// The platform's own lookup of a resource's bytes; false when there is none.
bool platformFindResource(int id, const char* type, const void*& data, uint32_t& size);
}
}
