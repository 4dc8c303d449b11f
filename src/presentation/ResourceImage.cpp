/*
 * Looks up the program's resources through the platform lookup and fills a ResourceImage record,
 * as its flags ask, with the raw bytes, a decoded drawable or a decoded bitmap. The byte helpers
 * set only the raw flag, so nothing is decoded, and then copy the bytes into a memory block or
 * write them to a file. The opaque-outline scan gives the box that the trimming step crops to.
 */
#include "presentation/ResourceImage.h"

void ResourceImage::free()
{
    drawable.reset();
    image = {};
    drawableBounds.reset();
    size = 0;
    data = nullptr;
}

namespace polyglade
{
juce::Image trimImageToOpaque(const juce::Image& image)
{
    if (!image.isValid() || !image.hasAlphaChannel())
        return image;

    // The outline's bounds enclose every row run it found. Suppose such pixels sit only in columns
    // 3 to 7 of rows 2 to 4. The crop is then a 5 by 3 image copied from (3, 2).
    const auto box = opaqueOutline(image).getBounds();
    if (box.isEmpty())
        return image;

    juce::Image trimmed(juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
    const juce::Image::BitmapData src(image, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dst(trimmed, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < box.getHeight(); ++y)
        for (int x = 0; x < box.getWidth(); ++x)
            dst.setPixelColour(x, y, src.getPixelColour(box.getX() + x, box.getY() + y));
    return trimmed;
}

juce::RectangleList<int> opaqueOutline(const juce::Image& image, int minimumAlpha)
{
    juce::RectangleList<int> outline;
    if (!image.isValid())
        return outline;

    if (!image.hasAlphaChannel())
    {
        outline.add(image.getBounds());
        return outline;
    }

    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
    {
        int runStart = -1;
        // x runs one past the last column, so a run that touches the right edge still gets closed.
        // Example: in a row of width 5 with alpha pixels at 2, 3 and 4, the step at x = 5 counts
        // as transparent and adds (2, y, 3, 1).
        for (int x = 0; x <= image.getWidth(); ++x)
        {
            const bool opaque = x < image.getWidth() && pixels.getPixelColour(x, y).getAlpha() >= minimumAlpha;
            if (opaque && runStart < 0)
                runStart = x;
            else if (!opaque && runStart >= 0)
            {
                outline.add(juce::Rectangle<int>(runStart, y, x - runStart, 1));
                runStart = -1;
            }
        }
    }
    outline.consolidate();
    return outline;
}

bool loadResource(ResourceImage& record, int id, const char* type)
{
    const void* data = nullptr;
    uint32_t size = 0;
    // If the lookup succeeds but gives no bytes or a null pointer, it counts as missing and the
    // record is left untouched.
    if (!detail::platformFindResource(id, type, data, size) || size == 0 || data == nullptr)
        return false;

    record.data = data;
    record.size = size;
    if (record.rawOnly)
        return true;

    if (record.asDrawable)
    {
        record.drawable = juce::Drawable::createFromImageData(data, size);
        if (record.drawable == nullptr)
            return false;
        const auto bounds = record.drawable->getDrawableBounds();
        record.drawableBounds = std::make_unique<juce::Rectangle<int>>((int) bounds.getX(), (int) bounds.getY(),
                                                                       (int) bounds.getWidth(), (int) bounds.getHeight());
        return true;
    }

    // Fewer than five bytes are refused before any image decoder is tried.
    if (size < 5)
        return false;
    auto image = juce::ImageFileFormat::loadFrom(data, size);
    if (!image.isValid())
        return false;

    if (record.trimToOpaque && image.hasAlphaChannel())
    {
        // The picture is converted to ARGB first, so the cropped copy reads the same pixel format
        // it writes.
        auto trimmed = trimImageToOpaque(image.convertedToFormat(juce::Image::ARGB));
        record.free();
        record.image = trimmed;
        return true;
    }
    record.image = image;
    return true;
}

juce::MemoryBlock resourceBytes(int id, const char* type)
{
    ResourceImage record(false, false, true);
    if (!loadResource(record, id, type))
        return {};
    return juce::MemoryBlock(record.data, record.size);
}

void extractResource(int id, const char* type, const juce::File& target)
{
    ResourceImage record(false, false, true);
    if (!loadResource(record, id, type))
    {
        target.deleteFile();
        return;
    }
    target.getParentDirectory().createDirectory();
    // The bytes go to a temporary file beside the target. That file replaces the target only if
    // the write succeeded; otherwise the existing file stays as it was.
    juce::TemporaryFile temporary(target);
    if (temporary.getFile().replaceWithData(record.data, record.size))
        temporary.overwriteTargetFileWithTemporary();
}

juce::File programFolder()
{
    auto folder = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory).getChildFile("Polyglade");
    if (!folder.isDirectory())
        folder.createDirectory();
    return folder;
}
}
