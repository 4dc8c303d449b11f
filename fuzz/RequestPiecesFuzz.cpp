// Captured text cut into request pieces, and line breaks carried over to a translation.
// Input: one byte of choices, then the text as a clipboard gives it: UTF-8 as the X11
// clipboard reader takes it, or (choice bit 2) UTF-16 as the Windows one does.
#include "FuzzText.h"
#include "translation/CodePoints.h"
#include "translation/ServiceRequests.h"
#include "translation/TranslationText.h"

#include <vector>

namespace
{
juce::String withoutWhiteSpace(const juce::String& text)
{
    juce::String out;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (!juce::CharacterFunctions::isWhitespace(c))
            out += juce::String::charToString(c);
    }
    return out;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t choices = data[0];
    juce::String text;
    if (choices & 4)
    {
        std::vector<char16_t> units((size - 1) / 2);
        for (size_t i = 0; i < units.size(); ++i)
            units[i] = (char16_t) (data[1 + 2 * i] | (data[2 + 2 * i] << 8));
        text = polyglade::textFromUtf16(units.data(), units.size());
    }
    else
        text = polyglade::fuzz::answerText(data + 1, size - 1);

    // Pieces: together the whole encoded text, none empty but for empty text, none longer
    // than the limit and the longest encoded sentence mark.
    const auto cleaned = polyglade::normaliseCapturedText(text);
    const auto pieces = polyglade::splitIntoRequestPieces(cleaned);
    juce::String joined;
    for (const auto& piece : pieces)
    {
        if (piece.length() > polyglade::requestPieceLimit + 9 || (piece.isEmpty() && pieces.size() > 1))
            __builtin_trap();
        joined += piece;
    }
    if (pieces.empty() || joined != polyglade::urlEncodeText(cleaned))
        __builtin_trap();
    for (const auto& piece : pieces)
        (void) polyglade::isShortText(piece);

    // Breaks recorded on the text, put back into the text itself (or, with the second
    // choice, into the text's other half, as a translation differs from its source): only
    // line breaks and white space may change.
    const auto direction = (choices & 1) ? polyglade::WalkDirection::backwards : polyglade::WalkDirection::forwards;
    const auto counts = polyglade::recordLineBreaks(text, direction);
    const auto target = (choices & 2) ? text.substring(text.length() / 2) : cleaned;
    const auto restored = polyglade::restoreLineBreaks(target, counts, direction);
    if (withoutWhiteSpace(restored) != withoutWhiteSpace(target))
        __builtin_trap();
    return 0;
}
