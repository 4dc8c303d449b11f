#pragma once
#include "presentation/ResourceImage.h"
#include "settingswindow/AboutPageComponent.h"
#include "settingswindow/CSettingsPage2Comp.h"
#include "settingswindow/MainPageComp.h"
#include "settingswindow/SettingsPageComp.h"
#include "settingswindow/SettingsWindowHost.h"
#include <juce_gui_basics/juce_gui_basics.h>

// The settings window in the middle of the main window: four tabs (instructions,
// translation settings, interface settings, about), and the one listener for every
// control on them. Each change is applied to the working copy and stored at once.
class CTabbedComponent : public juce::TabbedComponent,
                         public juce::Button::Listener,
                         public juce::ComboBox::Listener,
                         public juce::Slider::Listener
{
public:
    // The tab bar along the top with its buttons flush right, the first tab leftmost of
    // the group: the orientation for right-to-left interfaces.
    static constexpr int TabsAtTopRightToLeft = 4;

    CTabbedComponent(polyglade::SettingsWindowHost& owner, int width, int height, int orientation);
    ~CTabbedComponent() override;

    // The tab index of a page (0 instructions, 1 settings, 2 settings II, 3 about).
    int tabIndexOfPage(int page) const;

    MainPageComp* instructionsPage() const;
    SettingsPageComp* settingsPage() const;
    CSettingsPage2Comp* interfacePage() const;
    AboutPageComponent* aboutPage() const;

    void buttonClicked(juce::Button*) override;
    void comboBoxChanged(juce::ComboBox*) override;
    void sliderValueChanged(juce::Slider*) override;

    // Creates or removes the start-up entry (the running executable).
    void setStartupShortcut(bool enable);

    void setApplyButtonsEnabled(bool enabled);

    const int orientation;

    juce::TabBarButton* createTabButton(const juce::String& tabName, int tabIndex) override;

    // The German tab names and colours of the four pages.
    static juce::String tabNameOfPage(int page, bool rightToLeft);
    static juce::Colour tabColourOfPage(int page);

private:
    class RightToLeftTabButton;
    polyglade::SettingsWindowHost& owner;
    ResourceImage trayIconPicture { false, true, false };
    ResourceImage keyboardPicture { false, true, false };

    void flashTrayArrowFrom(juce::Button& button);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CTabbedComponent)
};
