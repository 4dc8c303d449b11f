#pragma once
#include "presentation/ResourceImage.h"
#include "settingswindow/SettingsWindowHost.h"
#include <juce_gui_basics/juce_gui_basics.h>

// The translation settings page: source and target language with the swap button, the
// additional action, the hotkey and the start with the system. It builds and shows the
// controls; the settings window's callbacks apply every change.
class SettingsPageComp : public juce::Component
{
public:
    SettingsPageComp(polyglade::SettingsWindowHost& owner, juce::Button::Listener* buttonListener,
                     juce::ComboBox::Listener* listListener, int width, int height,
                     std::function<void(bool)> setStartupShortcut);
    ~SettingsPageComp() override;

    polyglade::SettingsWindowHost& owner;
    ResourceImage swapPicture { false, false, false };
    juce::ImageButton* swapButton = nullptr;
    juce::TextButton* applyButton = nullptr;
    juce::ComboBox* sourceList = nullptr;
    juce::ComboBox* targetList = nullptr;
    juce::ComboBox* additionalActionList = nullptr;
    juce::ComboBox* hotkeyList = nullptr;
    juce::ToggleButton* startToggle = nullptr;

    juce::Label* sourceLabel = nullptr;
    juce::Label* targetLabel = nullptr;
    juce::Label* additionalActionLabel = nullptr;
    juce::Label* hotkeyLabel = nullptr;

    // The read-only note the additional-action list shows while "replace" is chosen.
    static juce::String readOnlyNote();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingsPageComp)
};

namespace polyglade
{
// Fills a language list with catalog entries from `first` on, shown in the order a
// speaker of the interface language expects; each item's id is its catalog position
// plus `idOffset`. With `automaticFirst` the automatic entry leads, then a separator.
void fillLanguageList(juce::ComboBox& list, const CGoogleLangCatalog& catalog, int first, int idOffset,
                      const juce::String& interfaceLanguage);
}
