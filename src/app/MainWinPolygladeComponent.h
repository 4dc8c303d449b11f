#pragma once
#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>
#include "app/LibraryLoader.h"
#include "app/OldSchoolLookAndFeel.h"
#include "app/ResourceImage.h"
#include "presentation/RightToLeftText.h"
#include "settings/SettingsStore.h"

// The main window, and the owner of the program's state: settings, catalogs, the
// written-out libraries, the network library, the tray icon and the bubble.
class MainWinPolygladeComponent : public juce::Component,
                                  public juce::Button::Listener,
                                  public polyglade::VisualOrderSource
{
public:
    MainWinPolygladeComponent();
    ~MainWinPolygladeComponent() override;

    // Picture, outline, size and position, the two buttons. Called once the component
    // is on the desktop, so that the outline can be handed to its window.
    void assembleWindow();

    void paint(juce::Graphics&) override;
    void buttonClicked(juce::Button*) override;

    // Undoes what assembleWindow made; called by the shutdown routine.
    void dismantleWindow();

    // The function of the FriBidi library the right-to-left conversion calls, or null.
    polyglade::FribidiLog2Vis fribidi_log2vis = nullptr;
    polyglade::FribidiLog2Vis visualOrderFunction() const override { return fribidi_log2vis; }

    // The settings file, every working copy, both catalogs and the interface translation.
    std::unique_ptr<polyglade::SettingsStore> settings;

    polyglade::ModuleHandle fribidiModule = nullptr;
    OldSchoolLookAndFeel& getLookAndFeelMember() { return lookAndFeel; }

    juce::DrawableButton* closeButton = nullptr;
    juce::DrawableButton* minimiseButton = nullptr;

private:
    juce::TooltipWindow tooltipWindow { nullptr, 700 };
    OldSchoolLookAndFeel lookAndFeel;

    ResourceImage mainPicture { true, false, false };
    ResourceImage minimisePictures[3];
    ResourceImage closePictures[3];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainWinPolygladeComponent)
};
