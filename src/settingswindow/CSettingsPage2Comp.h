#pragma once
#include "settingswindow/NativeNameComboBox.h"
#include "settingswindow/SettingsWindowHost.h"
#include <juce_gui_basics/juce_gui_basics.h>

// The interface settings page: the interface language, the magnification of translations,
// Apply, and the toggles "show the guide at start" and "search in the dictionary". The
// settings window's callbacks apply every change.
class CSettingsPage2Comp : public juce::Component
{
public:
    CSettingsPage2Comp(polyglade::SettingsWindowHost& owner, juce::Button::Listener* buttonListener,
                       juce::ComboBox::Listener* listListener, juce::Slider::Listener* sliderListener, int width,
                       int height);
    ~CSettingsPage2Comp() override;

    polyglade::SettingsWindowHost& owner;
    std::unique_ptr<juce::LookAndFeel_V4> sliderLook;
    juce::StringArray nativeNames;
    juce::StringArray interfaceFonts;
    polyglade::NativeNameComboBox* interfaceLanguageList = nullptr;
    juce::TextButton* applyButton = nullptr;
    juce::ToggleButton* showInfoToggle = nullptr;
    juce::ToggleButton* dictionaryToggle = nullptr;
    juce::Label* interfaceLanguageLabel = nullptr;
    juce::Slider* magnification = nullptr;

    // A language's name in its own language (English name as in the language table).
    static juce::String nativeNameOf(const juce::String& englishName);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CSettingsPage2Comp)
};
