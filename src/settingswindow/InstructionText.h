#pragma once
#include <juce_core/juce_core.h>
#include <functional>

namespace polyglade
{
// The instructions page's text for an interface language, one entry per line as the
// label shows them: the first sentence, an empty line, the Windows-key sentence and the
// display sentence on two lines each, an empty line, the main-window sentence on two
// lines (three for French), and the closing sentence on a line of its own (for French
// and Filipino at the end of the last line).
//
// `translate` gives a German text's translation in reading (logical) order. The text is
// split into lines first; for a right-to-left interface each line is then put into visual
// order by `toVisual`, so that every line reads in the right direction and the lines
// follow one another in reading order.
juce::StringArray instructionLines(const juce::String& interfaceLanguage,
                                   const std::function<juce::String(const juce::String&)>& translate,
                                   const std::function<juce::String(const juce::String&)>& toVisual = {});

// The German texts of the page.
namespace InstructionTexts
{
juce::String selectWords();
juce::String pressWindowsKey();
juce::String translationShown();
juce::String mainWindow();
juce::String otherSettings();
}

// Which instruction lines stand beside which picture (indexes into instructionLines).
inline bool isBesideKeyboardPicture(int line) { return line >= 2 && line <= 5; }
inline bool isBesideTrayPicture(int line) { return line >= 7 && line <= 9; }
}
