#pragma once
#include "presentation/ResourceImage.h"
#include "settingswindow/SettingsWindowHost.h"
#include <juce_gui_basics/juce_gui_basics.h>

// The about page: logo (opens the product's web site), description, the maker's notice,
// version, a link to the maker's web site and a button that starts an e-mail to the maker.
class AboutPageComponent : public juce::Component
{
public:
    AboutPageComponent(juce::Button::Listener* buttonListener, int width, int height,
                       polyglade::SettingsWindowHost& owner);
    ~AboutPageComponent() override;

    ResourceImage logoPicture { false, false, false };
    juce::ImageButton* logoButton = nullptr;
    ResourceImage mailPicture { false, false, false };
    juce::ImageButton* mailButton = nullptr;
    juce::Label* descriptionLabel = nullptr;
    juce::HyperlinkButton* webLink = nullptr;
    juce::Label* noticeLabel = nullptr;
    juce::Label* versionLabel = nullptr;

    static juce::String makerName() { return "Kelm Software Solutions"; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutPageComponent)
};
