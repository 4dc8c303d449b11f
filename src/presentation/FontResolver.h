#pragma once
#include "presentation/FontCollection.h"
#include "presentation/ScriptDetection.h"
#include <juce_graphics/juce_graphics.h>
#include <map>
#include <mutex>
#include <vector>

namespace polyglade
{
// The characters of `text` that `typeface` would draw as its missing-glyph box, each once, in
// order of appearance. Spaces, tabs and line breaks need no glyph and are never reported.
juce::String missingCharacters(juce::Typeface& typeface, const juce::String& text);
inline bool typefaceCovers(juce::Typeface& typeface, const juce::String& text)
{
    return missingCharacters(typeface, text).isEmpty();
}

// The families tried, in order, for a script when the named font cannot draw the language:
// the Debian fonts the setup installs first, then fonts Windows carries. `serif` picks serif
// families for Latin, Greek and Cyrillic.
const juce::StringArray& fallbackFamiliesFor(Script script, bool serif);

// True for font names that stand for a serif design ("Times New Roman").
bool isSerifFontName(const juce::String& fontName);

// Finds the typeface that really draws a language: the font the settings name when it is
// installed (for "Century Gothic": the carried stand-in) and holds the language's letters,
// else the first installed family chosen for the language's script that does. Results are
// kept for the life of the program. Message thread, or any thread: a lock guards the caches.
class FontResolver : private juce::DeletedAtShutdown
{
public:
    ~FontResolver() override;

    static FontResolver& instance();

    // Never null: when nothing holds the language's letters, the candidate that lacks the
    // fewest of them.
    juce::Typeface::Ptr typefaceFor(const juce::String& fontName, const juce::String& language, bool bold);

    // A font of that typeface at the nominal `height` (see fontOf).
    juce::Font fontFor(const juce::String& fontName, const juce::String& language, float height, bool bold);

    // Like fontFor, but when the language's typeface cannot draw `text` (say a Japanese
    // text shown while the target language is English), the typeface for the script of the
    // first character it lacks is taken when that one can.
    juce::Font fontForText(const juce::String& fontName, const juce::String& language, const juce::String& text,
                           float height, bool bold);

    // A font of `typeface` for a nominal height (the font height rules' figure, chosen for
    // the fonts the language table names). Stand-in fonts differ in how much of their height
    // the letters fill, so the height is corrected until the script's letters come out as
    // large as in those fonts (by at most a factor of 0.7 to 1.5).
    juce::Font fontOf(juce::Typeface::Ptr typeface, Script script, float nominalHeight);
    float sizeCorrection(juce::Typeface& typeface, Script script);

    // Appends `text` to `target` in `font`; characters that the font's typeface lacks go in
    // runs of their own, in a typeface chosen for their script that holds them (digits and
    // Latin names inside Thai or Hebrew text, for instance), at the same nominal height.
    void appendWithFallback(juce::AttributedString& target, const juce::String& text, const juce::Font& font,
                            float nominalHeight, const juce::String& language, juce::Colour colour);

    // An installed family or a face of a collection by family name; null when there is none.
    juce::Typeface::Ptr familyTypeface(const juce::String& family, bool bold);

    // True when the system lists the family (ignoring case).
    bool isInstalled(const juce::String& family);

    JUCE_DECLARE_SINGLETON(FontResolver, false)

private:
    FontResolver() = default;

    std::recursive_mutex lock;
    std::map<juce::String, juce::Typeface::Ptr> resolved;
    std::map<juce::String, juce::Typeface::Ptr> families;
    std::map<juce::String, juce::Typeface::Ptr> byCharacterScript;
    // Keeps each measured typeface alive, so that its address is never reused for another.
    std::map<std::pair<juce::Typeface*, Script>, std::pair<juce::Typeface::Ptr, float>> corrections;
    juce::StringArray installedNames;
    bool installedKnown = false;
    FontCollection collections;

    juce::Typeface::Ptr namedTypeface(const juce::String& fontName, bool bold);
    juce::Typeface::Ptr typefaceForScript(Script script, bool serif, bool bold, const juce::String& sample);
    juce::Typeface::Ptr typefaceForCharacter(juce::juce_wchar c, Script context, bool serif, bool bold);
};
}
