/*
 * Builds and reads the fake clipboard's "text" format as UTF-8 bytes with no terminator.
 */
#include "capture/FakeCapturePlatform.h"

namespace polyglade::test
{
ClipboardContents FakeCapturePlatform::textContents(const juce::String& text)
{
    ClipboardContents contents;
    juce::MemoryBlock bytes(text.toRawUTF8(), text.getNumBytesAsUTF8());
    contents.formats.push_back({ "text", bytes });
    return contents;
}

juce::String FakeCapturePlatform::textOnClipboard() const
{
    for (const auto& format : clipboard.formats)
        if (format.name == "text")
            return format.data.toString();
    // Gives an empty string when no format is named "text".
    return {};
}
}
