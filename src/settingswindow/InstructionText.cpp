/*
 * Holds the German instruction sentences and turns them into the instruction page's list of lines.
 * Each translated sentence, except the first and the closing one, is cut into a set number of
 * lines by splitInstructionText. Blank entries separate the three groups, and the closing sentence
 * goes on a row of its own or onto the last row, depending on the language. Lines are put into
 * visual order only after they are split, so the breaks fall at reading-order positions.
 */
#include "settingswindow/InstructionText.h"
#include "catalog/CUILanguageCatalog.h"

namespace polyglade
{
namespace InstructionTexts
{
juce::String selectWords() { return juce::String::fromUTF8("W\xc3\xa4hlen Sie die W\xc3\xb6rter in Ihrem Dokument aus."); }
juce::String pressWindowsKey() { return juce::String::fromUTF8("Dr\xc3\xbc" "cken Sie die Windowstaste auf Ihrer Tastatur."); }
juce::String translationShown() { return juce::String::fromUTF8("Die \xc3\x9c" "bersetzung Ihrer Auswahl wird sofort angezeigt."); }
juce::String mainWindow()
{
    return juce::String::fromUTF8("Das Hauptfenster des Programms wird \xc3\xbc" "ber den Polyglade im Infobereich Ihres Desktops aufgerufen.");
}
juce::String otherSettings() { return "Dort finden Sie alle weiteren Einstellungen."; }
}

juce::StringArray instructionLines(const juce::String& language,
                                   const std::function<juce::String(const juce::String&)>& translate,
                                   const std::function<juce::String(const juce::String&)>& toVisual)
{
    const bool french = language.equalsIgnoreCase("French");
    const bool filipino = language.equalsIgnoreCase("Filipino");
    const bool japanese = language.equalsIgnoreCase("Japanese");

    juce::StringArray windowsKey, shown, mainWindow;
    splitInstructionText(-1, translate(InstructionTexts::pressWindowsKey()), 2, windowsKey);
    // Only Japanese gets a width other than -1 for the display sentence. The main-window sentence
    // takes its width from instructionLineWidthFor and is cut into three pieces for French.
    splitInstructionText(japanese ? -13 : -1, translate(InstructionTexts::translationShown()), 2, shown);
    splitInstructionText(instructionLineWidthFor(language), translate(InstructionTexts::mainWindow()), french ? 3 : 2,
                         mainWindow);

    juce::StringArray lines;
    lines.add(translate(InstructionTexts::selectWords()));
    lines.add({});
    lines.addArray(windowsKey);
    lines.addArray(shown);
    lines.add({});
    lines.addArray(mainWindow);

    const auto closing = translate(InstructionTexts::otherSettings());
    // French and Filipino add the closing sentence, after a space, to the last main-window line;
    // every other language gives it a row of its own.
    if (french || filipino)
        lines.getReference(lines.size() - 1) << " " << closing;
    else
        lines.add(closing);

    // Empty lines are left alone, and an empty visual result keeps the reading-order line, so a
    // failed conversion still shows text.
    if (toVisual)
        for (auto& line : lines)
            if (line.isNotEmpty())
                if (auto visual = toVisual(line); visual.isNotEmpty())
                    line = visual;
    return lines;
}
}
