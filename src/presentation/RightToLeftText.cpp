/*
 * Turns right-to-left text into visual order through a FriBidi function taken from a process-wide
 * registered source. It also rearranges the sentence pieces of visual text for display, and picks
 * font heights and scale factors by font name. The source is read again on every conversion, so
 * registering or clearing it takes effect from the next call.
 */
#include "presentation/RightToLeftText.h"
#include "catalog/LanguageTable.h"
#include "presentation/SentenceMarks.h"
#include <atomic>
#include <vector>

namespace polyglade
{
namespace
{
// Atomic, so one thread can register or clear the source while another converts text.
std::atomic<const VisualOrderSource*> currentSource { nullptr };

// Reverses by whole code points, so characters beyond U+FFFF are not split.
juce::String reversed(const juce::String& text)
{
    std::vector<juce::juce_wchar> chars;
    chars.reserve((size_t) text.length());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        chars.push_back(p.getAndAdvance());

    juce::String result;
    result.preallocateBytes(text.getNumBytesAsUTF8());
    for (auto it = chars.rbegin(); it != chars.rend(); ++it)
        result += juce::String::charToString(*it);
    return result;
}
}

void setVisualOrderSource(const VisualOrderSource* source)
{
    currentSource.store(source);
}

const VisualOrderSource* visualOrderSource()
{
    return currentSource.load();
}

juce::String toVisualOrder(const juce::String& logicalText)
{
    // Loaded once, so the whole call uses the same source even if another thread changes it
    // meanwhile.
    auto* source = currentSource.load();
    if (source == nullptr)
        return {};

    auto log2vis = source->visualOrderFunction();
    if (log2vis == nullptr)
        return {};

    // juce::String holds code points, which is what FriBidi takes: characters beyond
    // U+FFFF stay whole instead of being split into surrogates that FriBidi would reorder.
    std::vector<std::uint32_t> logical;
    logical.reserve((size_t) logicalText.length());
    for (auto p = logicalText.getCharPointer(); ! p.isEmpty();)
        logical.push_back((std::uint32_t) p.getAndAdvance());

    if (logical.empty())
        return {};

    // One slot more than the input and zero-filled, so the UTF-32 string built below always has a
    // terminator.
    std::vector<std::uint32_t> visual(logical.size() + 1, 0);
    std::uint32_t direction = fribidiParagraphRightToLeft;

    // A zero return is treated as failure, and the caller gets an empty string as in the other
    // failure cases.
    if (log2vis(logical.data(), (int) logical.size(), &direction, visual.data(), nullptr, nullptr, nullptr) == 0)
        return {};

    std::vector<juce::juce_wchar> wide(visual.begin(), visual.end());
    wide.back() = 0;
    return juce::String(juce::CharPointer_UTF32(wide.data()));
}

juce::String reorderSentencesForDisplay(const juce::String& visualText)
{
    // Reverse, cut after each mark, write the pieces backwards and reverse again: each
    // sentence comes out reversed while the sentences keep their order.
    auto r = reversed(visualText);

    // Trace: ".ba.dc" reverses to "cd.ab.", is cut into "cd." and "ab.", is joined backwards to
    // "ab.cd." and reverses to ".dc.ba".
    juce::StringArray segments;
    juce::String segment;
    for (auto p = r.getCharPointer(); ! p.isEmpty();)
    {
        auto c = p.getAndAdvance();
        segment += juce::String::charToString(c);
        if (isSentenceMark(c))
        {
            segments.add(segment);
            segment.clear();
        }
    }
    // Whatever follows the last mark in the reversed string becomes a piece of its own. In the
    // input, that is whatever comes before the first mark.
    if (segment.isNotEmpty())
        segments.add(segment);

    juce::String joined;
    for (int i = segments.size(); --i >= 0;)
        joined += segments[i];

    return reversed(joined);
}

bool isRightToLeftLanguageName(const juce::String& englishName)
{
    return rightToLeftLanguageNames().contains(englishName, false);
}

float fontHeightFor(const juce::String& interfaceLanguage, const juce::String& fontName, bool applyScale,
                    float scale)
{
    // Later checks override earlier ones, and the scale is applied last. "Angsana New" with scale
    // 1.5 gives 28 × 1.5 = 42. "Times New Roman" gives 19 only under a right-to-left interface
    // language, otherwise 17.
    float height = 17.0f;
    if (fontName.equalsIgnoreCase("mangal"))
        height = 22.0f;
    if (fontName.equalsIgnoreCase("Times New Roman") && isRightToLeftLanguageName(interfaceLanguage))
        height = 19.0f;
    if (fontName.equalsIgnoreCase("Angsana New"))
        height = 28.0f;
    if (applyScale)
        height *= scale;
    return height;
}

float interfaceFontFactorFor(const juce::String& fontName)
{
    float factor = fontName.equalsIgnoreCase("mangal") ? 0.85f : 1.0f;
    if (fontName.equalsIgnoreCase("Angsana New"))
        factor = 0.65f;
    return factor;
}
}
