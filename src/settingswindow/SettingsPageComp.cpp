/*
 * Builds the translation settings page in its constructor. It creates the four lists, the swap
 * button, the Apply button, the start toggle and the labels, then fills and selects the lists from
 * the settings store and lays them out. Layout is done twice. A first pass places the controls
 * from the source list and from a label column as wide as the two language labels. A final pass
 * centres everything again on a column as wide as the widest label. The constructor also renews
 * the start-up entry through the given callback when the executable has moved.
 */
#include "settingswindow/SettingsPageComp.h"
#include "settingswindow/HotkeyNames.h"
#include "settingswindow/PageStyle.h"
#include "settingswindow/SpeakerOrder.h"
#include "settingswindow/StartupShortcut.h"

using namespace polyglade;

namespace
{
juce::String german(const char* utf8) { return juce::String::fromUTF8(utf8); }

juce::ComboBox* makeList(const juce::String& name)
{
    auto* list = new juce::ComboBox(name);
    list->setSize(240, 24);
    list->setEditableText(false);
    list->setJustificationType(juce::Justification::centred);
    return list;
}
}

namespace polyglade
{
// Names are taken from catalog position `first` on, so an index into names plus `first` is the
// catalog position, and speakerOrder gives the display order as indexes into names. With first 1
// and idOffset 1, the entry at catalog position 5 gets id 6.
void fillLanguageList(juce::ComboBox& list, const CGoogleLangCatalog& catalog, int first, int idOffset,
                      const juce::String& interfaceLanguage)
{
    juce::StringArray names;
    for (int position = first; position < catalog.getNumEntries(); ++position)
        names.add(catalog.getEntry(position)->displayName);

    for (auto index : speakerOrder(names, interfaceLanguage))
    {
        const int position = first + index;
        list.addItem(names[index], position + idOffset);
    }
}
}

juce::String SettingsPageComp::readOnlyNote()
{
    return juce::translate(german("Hinweis: Diese Funktion kann nicht mit schreibgesch\xc3\xbctzten Dokumenten verwendet werden."));
}

SettingsPageComp::SettingsPageComp(SettingsWindowHost& ownerToUse, juce::Button::Listener* buttonListener,
                                   juce::ComboBox::Listener* listListener, int width, int height,
                                   std::function<void(bool)> setStartupShortcut)
    : owner(ownerToUse)
{
    auto& settings = owner.settingsStore();
    auto& catalog = *settings.translationCatalog;
    const bool rightToLeft = settings.interfaceCatalog->isInterfaceRightToLeft();
    const auto language = settings.interfaceLanguage;
    const int W = width, H = height;

    // 1. Lists, swap button and Apply button.
    sourceList = makeList("comboSource");
    targetList = makeList("comboTarget");
    additionalActionList = makeList("additionalAction");
    hotkeyList = makeList("hotkey");
    for (auto* list : { sourceList, targetList, additionalActionList, hotkeyList })
    {
        addAndMakeVisible(list);
        list->addListener(listListener);
    }

    // Right-to-left interfaces load a different swap picture.
    polyglade::loadResource(swapPicture, rightToLeft ? 115 : 110, "PNG");
    swapButton = new juce::ImageButton("imagebutton");
    setPictureButtonImages(*swapButton, swapPicture.image);
    addAndMakeVisible(swapButton);
    swapButton->addListener(buttonListener);

    applyButton = new juce::TextButton(juce::translate(applyText()));
    fitTextButton(*applyButton, owner);
    applyButton->setEnabled(false);
    addAndMakeVisible(applyButton);
    applyButton->addListener(buttonListener);

    // 2. The label column is as wide as the wider of the two language labels.
    const auto font = interfaceLabelFont(owner);
    const auto sourceText = juce::translate(german("\xc3\x9c" "bersetzen aus:"));
    const auto targetText = juce::translate(german("\xc3\x9c" "bersetzen in:"));
    sourceLabel = makeLabel("labelSource", sourceText, font, rightToLeft);
    addAndMakeVisible(sourceLabel);
    // L is the wider of the two measured texts; widths of 95 and 88 give 95.
    const int L = juce::jmax(textWidth(font, sourceText), textWidth(font, targetText));

    // 3. The block: list, swap button, label column and gaps.
    const int T = 240 + 18 + L + 12;
    // T adds the list width of 240, 18, the label column and 12, and X0 centres that width. Y0
    // centres a height made of the Apply button, two and a half list rows and 93.
    const int X0 = W / 2 - T / 2;
    const int Y0 = H / 2 - (int) std::floor((applyButton->getHeight() + 2.5 * 24 + 93) / 2);

    // 4.
    sourceList->setTopLeftPosition(rightToLeft ? X0 + 24 : X0 + L + 6, Y0);

    // 5. Additional action.
    additionalActionList->addItem(juce::translate("Keine"), 1);
    additionalActionList->addItem(juce::translate("Markierten Text ersetzen"), 2);
    additionalActionList->addItem(juce::translate(german("\xc3\x9c" "bersetzung in die Zwischenablage kopieren")), 3);
    // Replace wins over copy if both flags are set; with neither, "none" (id 1) is chosen.
    const int actionId = settings.substituteSelectedTextWithTranslation ? 2 : (settings.copyTranslatedTextToClipboard ? 3 : 1);
    additionalActionList->setSelectedId(actionId, juce::dontSendNotification);
    // At start, only the replace action carries the read-only note as its tooltip.
    if (actionId == 2)
        additionalActionList->setTooltip(readOnlyNote());

    // 6. Hotkey.
    for (int id = 1; id <= hotkeyItemCount; ++id)
        hotkeyList->addItem(hotkeyItemText(id), id);
    // hotkeyIndex is used directly as the item id, 1 to 14.
    hotkeyList->setSelectedId(settings.hotkeyIndex, juce::dontSendNotification);

    // 7. Target list below the source list; both lists filled and selected.
    targetList->setTopLeftPosition(sourceList->getX(), sourceList->getBottom() + 6);
    // The automatic entry's id is its catalog position plus 1, the same offset as the rest of the
    // source list, so source ids are sourceLanguage + 1. Target ids equal the catalog positions.
    sourceList->addItem(catalog.getEntry(catalog.automaticIndex())->displayName, catalog.automaticIndex() + 1);
    sourceList->addSeparator();
    fillLanguageList(*sourceList, catalog, 1, 1, language);
    fillLanguageList(*targetList, catalog, 1, 0, language);
    sourceList->setSelectedId(settings.sourceLanguage + 1, juce::dontSendNotification);
    targetList->setSelectedId(settings.targetLanguage, juce::dontSendNotification);
    // Swapping is off while id 1 is selected in the source list.
    swapButton->setEnabled(sourceList->getSelectedId() != 1);
    swapButton->setTooltip(juce::translate(
        german("Hinweis: Polyglade erkennt auch automatisch einen Wechsel der Quellsprache mit der Zielsprache!")));

    // 8. The swap button centred on the gap between the two lists.
    const int swapY = sourceList->getY() + 24 + 3 - swapButton->getHeight() / 2;
    if (rightToLeft)
        swapButton->setTopLeftPosition(sourceList->getX() - 6 - swapButton->getWidth(), swapY);
    else
        swapButton->setTopLeftPosition(sourceList->getRight() + 6, swapY);

    // 9. Labels.
    const int labelX = rightToLeft ? sourceList->getRight() + 6 : X0;
    sourceLabel->setBounds(labelX, sourceList->getY(), L, 24);
    targetLabel = makeLabel("labelTarget", targetText, font, rightToLeft);
    targetLabel->setBounds(labelX, targetList->getY(), L, 24);
    addAndMakeVisible(targetLabel);

    // 10.
    applyButton->setTopLeftPosition(W / 2 - applyButton->getWidth() / 2, targetList->getBottom() + 12);

    // 11. Additional action and hotkey rows, labels right-aligned to the label column.
    const auto actionText = juce::translate(german("Zus\xc3\xa4tzliche Aktion:"));
    const int actionWidth = textWidth(font, actionText);
    additionalActionLabel = makeLabel("labelAdditionalAction", actionText, font, rightToLeft);
    // Right-aligned to the end of the first label column, X0 + L.
    additionalActionLabel->setBounds(X0 + L - actionWidth, applyButton->getBottom() + 12, actionWidth, 24);
    addAndMakeVisible(additionalActionLabel);
    additionalActionList->setTopLeftPosition(sourceList->getX(), additionalActionLabel->getY());

    const auto hotkeyText = juce::translate("Schnelltaste:");
    hotkeyLabel = makeLabel("labelHotkey", hotkeyText, font, rightToLeft);
    // The hotkey label starts where the action label starts.
    hotkeyLabel->setBounds(additionalActionLabel->getX(), additionalActionLabel->getBottom() + 6,
                           textWidth(font, hotkeyText), 24);
    addAndMakeVisible(hotkeyLabel);
    hotkeyList->setTopLeftPosition(sourceList->getX(), hotkeyLabel->getY());

    // 12. A moved executable gets its start-up entry renewed.
    auto& file = settings.file();
    // The stored path defaults to the current one and is written back, so the first run records
    // the location and renews nothing.
    const auto current = runningExecutable().getFullPathName();
    const auto stored = file.getValue(SettingsKeys::lastFileLocation, current);
    file.setValue(SettingsKeys::lastFileLocation, stored);
    const bool startWithSystem = SettingsStore::readFlag(file, SettingsKeys::startWithWindows, false);
    if (stored != current && startWithSystem && setStartupShortcut)
    {
        // The callback is called with false and then true, so the entry is made again while this
        // executable is running.
        setStartupShortcut(false);
        setStartupShortcut(true);
    }

    // 13.
    startToggle = new juce::ToggleButton(juce::translate("Automatisch mit Windows starten"));
    startToggle->getProperties().set(OldSchoolLookAndFeel::rightToLeftProperty, rightToLeft);
    // fitToggleWidth sets the final width after these bounds.
    startToggle->setBounds(X0, hotkeyLabel->getBottom() + 6, 100, 24);
    owner.interfaceLook().fitToggleWidth(*startToggle);
    startToggle->setToggleState(startWithSystem, juce::dontSendNotification);
    addAndMakeVisible(startToggle);
    startToggle->addListener(buttonListener);

    // 14., 15. The block centred on the page. The label column is as wide as the widest
    // of the four labels, so that no label reaches under a list, whichever is longest in
    // a language; the lists follow 6 pixels after it (before it, right to left).
    const int column = juce::jmax(L, actionWidth, hotkeyLabel->getWidth());
    juce::Component* labels[] = { sourceLabel, targetLabel, additionalActionLabel, hotkeyLabel, startToggle };
    juce::ComboBox* lists[] = { sourceList, targetList, additionalActionList, hotkeyList };
    if (rightToLeft)
    {
        // Right to left, the right edge lies half the block width past the centre; the labels end
        // at it, and the lists end 6 pixels before the column.
        const int right = W / 2 + (240 + 18 + column + 12) / 2;
        for (auto* c : labels)
            c->setTopLeftPosition(right - c->getWidth(), c->getY());
        for (auto* list : lists)
            list->setTopLeftPosition(right - column - 6 - list->getWidth(), list->getY());
        // The swap button is placed again after the lists move, because its position comes from
        // the source list.
        swapButton->setTopLeftPosition(sourceList->getX() - 6 - swapButton->getWidth(), swapButton->getY());
    }
    else
    {
        const int span = column + 6 + 240 + 6 + swapButton->getWidth();
        // With W 600, a column of 130 and a 30-wide swap button, the span is 130 + 6 + 240 + 6 +
        // 30 = 412, and the labels start at 300 - 206 = 94.
        const int newLeft = W / 2 - span / 2;
        for (auto* c : labels)
            c->setTopLeftPosition(newLeft, c->getY());
        for (auto* list : lists)
            list->setTopLeftPosition(newLeft + column + 6, list->getY());
        swapButton->setTopLeftPosition(sourceList->getRight() + 6, swapButton->getY());
    }
    setSize(W, H);
}

SettingsPageComp::~SettingsPageComp()
{
    // The children were all made with new here; swapPicture is freed only after the button that
    // shows its image is gone.
    deleteAllChildren();
    swapPicture.free();
}
