#pragma once
#include <cstdint>
#include <juce_core/juce_core.h>

namespace polyglade
{
// GNU FriBidi's fribidi_log2vis. Its characters are 32-bit code points on every platform.
using FribidiLog2Vis = signed char (*)(const std::uint32_t* text, int length, std::uint32_t* paragraphDirection,
                                       std::uint32_t* visualText, int* logicalToVisual, int* visualToLogical,
                                       signed char* embeddingLevels);

// FriBidi's right-to-left paragraph direction.
constexpr std::uint32_t fribidiParagraphRightToLeft = 0x111;

// Whoever holds the bound fribidi_log2vis (the central component) provides it through this.
class VisualOrderSource
{
public:
    virtual ~VisualOrderSource() = default;
    // The bound function, or null when the library could not be loaded.
    virtual FribidiLog2Vis visualOrderFunction() const = 0;
};

// Registers the process-wide source that toVisualOrder uses; null unregisters. The source
// must outlive its registration.
void setVisualOrderSource(const VisualOrderSource* source);
const VisualOrderSource* visualOrderSource();

// The text's characters in visual order for a right-to-left paragraph (Arabic letters in
// their presentation forms). Empty when no source is registered, the function is not bound
// or the conversion fails.
juce::String toVisualOrder(const juce::String& logicalText);

// For a visual-order text: reverses each sentence (a run ending with a sentence mark, plus
// whatever follows the last mark), keeping the sentences in their order, so that wrapped
// lines stack in reading order.
juce::String reorderSentencesForDisplay(const juce::String& visualText);

// True for the English names of languages written right to left (exact comparison).
bool isRightToLeftLanguageName(const juce::String& englishName);

// The font height in pixels for text in `fontName` under the given interface language.
float fontHeightFor(const juce::String& interfaceLanguage, const juce::String& fontName, bool applyScale,
                    float scale);

// How much the interface's drawing scales for a font: 0.85 for mangal, 0.65 for Angsana New,
// else 1.0 (names compared ignoring case).
float interfaceFontFactorFor(const juce::String& fontName);
}
