#pragma once
#include <vector>
#include <juce_core/juce_core.h>

// How a captured selection is cleaned, cut into request pieces, and how its line breaks
// are carried over to the translation.
namespace polyglade
{
// The nine characters that end a sentence: . : ! ? and the ideographic full stop, the
// full-width question mark, colon and exclamation mark, and the Arabic question mark.
bool isSentenceMark(juce::juce_wchar c);
// The same marks as urlEncodeText writes them, in the order above.
const juce::StringArray& encodedSentenceMarks();

// Longest run of encoded text a piece is cut from; a piece may reach past it to finish a
// sentence mark, by at most the longest encoded mark.
constexpr int requestPieceLimit = 1524;

// Line ends, tabs, '/' and '\' become spaces; the ends are trimmed; runs of spaces shrink
// to one.
juce::String normaliseCapturedText(const juce::String& text);

// The cleaned text, percent-encoded and cut into pieces of about requestPieceLimit
// characters, after a sentence mark or else after a space where possible. Always at least
// one piece (an empty one for empty text). Together the pieces are the whole encoded text.
std::vector<juce::String> splitIntoRequestPieces(const juce::String& cleanedText);
// The same for text that is already encoded.
std::vector<juce::String> splitEncodedText(const juce::String& encodedText);

// At most four words: the encoded piece holds "%20" no more than three times.
bool isShortText(const juce::String& encodedPiece);

enum class WalkDirection
{
    forwards,
    backwards
};

// For each line feed met after at least one sentence mark: how many marks were passed,
// walking in the given direction.
std::vector<int> recordLineBreaks(const juce::String& text, WalkDirection direction);

// Puts "\r\n" back after the sentence marks whose running count (walking in the given
// direction) is in `counts`; each count makes at most one break.
juce::String restoreLineBreaks(const juce::String& text, const std::vector<int>& counts, WalkDirection direction);
}
