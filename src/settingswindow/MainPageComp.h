#pragma once
#include "settingswindow/SettingsWindowHost.h"
#include <juce_gui_basics/juce_gui_basics.h>

// The instructions page: the short guide in the interface language beside two pictures
// (the keyboard with the Windows key, the tray icon), and the button that points the user
// to the icon in the notification area. The settings window adds the pictures and the
// button.
class MainPageComp : public juce::Component
{
public:
    // Creates and fills the page.
    static MainPageComp* create(int width, polyglade::SettingsWindowHost& owner);
    ~MainPageComp() override;

    // Places the two pictures (owned by the caller) and the button beside the text.
    void addPicturesAndButton(juce::Drawable* keyboardPicture, juce::Drawable* trayIconPicture,
                              juce::Button::Listener* listener, int settingsWindowHeight, int tabBarDepth);

    juce::Label* instructionLabel = nullptr;
    juce::Font labelFont;
    juce::TextButton* showTrayButton = nullptr;
    juce::DrawableButton* keyboardButton = nullptr;
    juce::DrawableButton* trayIconButton = nullptr;
    // The label's lines, as shown.
    juce::StringArray lines;
    bool rightToLeft = false;
    // The label's line height scaled by the interface font factor, rounded down.
    int lineStep = 17;

    // The German text of the button.
    static juce::String showTrayText() { return "Zeige den Infobereich"; }

private:
    MainPageComp() = default;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainPageComp)
};

namespace polyglade
{
// The interface translation of a German text in reading order, also for right-to-left
// interfaces (whose loaded translation is kept in visual order).
juce::String logicalTranslation(SettingsStore& settings, const juce::String& german);
}
