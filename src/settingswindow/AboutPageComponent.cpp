/*
 * Builds the about page once, in its constructor, from the page size and the interface font height
 * F. It places a centred logo button, a description of one or two lines, the maker's notice, the
 * version in the bottom right corner, a mail button and a web link, each from measured text
 * widths. The logo and mail buttons report clicks to the listener passed in, and the web link
 * handles its own clicks. The children are owned raw and deleted together in the destructor.
 */
#include "settingswindow/AboutPageComponent.h"
#include "settingswindow/PageStyle.h"
#include "settingswindow/SystemLaunch.h"

using namespace polyglade;

namespace
{
// The web link opens its address without a shell between it and the browser.
class WebLink : public juce::HyperlinkButton
{
public:
    WebLink(const juce::String& text, const juce::String& address)
        : juce::HyperlinkButton(text, juce::URL()), target(address)
    {
    }
    void clicked() override { openWebAddress(target); }

private:
    juce::String target;
};

// Takes the version from the running application object and falls back to the compile-time version
// string when there is none.
juce::String applicationVersion()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        return app->getApplicationVersion();
    return POLYGLADE_VERSION_STRING;
}
}

AboutPageComponent::AboutPageComponent(juce::Button::Listener* buttonListener, int width, int height,
                                       SettingsWindowHost& owner)
{
    auto& settings = owner.settingsStore();
    const int W = width, H = height;
    const auto font = interfaceLabelFont(owner);
    const int F = (int) std::floor(owner.interfaceLook().interfaceFontHeight);

    // 1. Logo.
    polyglade::loadResource(logoPicture, 112, "PNG");
    logoButton = new juce::ImageButton("imagebutton");
    setPictureButtonImages(*logoButton, logoPicture.image);
    logoButton->setTopLeftPosition(W / 2 - logoButton->getWidth() / 2, 20);
    addAndMakeVisible(logoButton);
    logoButton->addListener(buttonListener);

    // 2. Description.
    const auto description = juce::translate(juce::String::fromUTF8("Der Google \xc3\x9c" "bersetzer integriert in Microsoft Windows."));
    // One line where it fits, else two lines across the page.
    descriptionLabel = makeLabel({}, description, font, false);
    descriptionLabel->setJustificationType(juce::Justification::centred);
    // A scale of 1 forbids squeezing the text sideways, so text wider than the label breaks onto
    // the second line that its height leaves room for.
    descriptionLabel->setMinimumHorizontalScale(1.0f);
    // Example: a description 500 pixels wide on a 400-pixel page gets width 384, and because it is
    // wider than that it gets two lines of height F.
    const int descriptionWidth = juce::jmin(textWidth(font, description), W - 16);
    const int descriptionLines = textWidth(font, description) > descriptionWidth ? 2 : 1;
    descriptionLabel->setBounds(W / 2 - descriptionWidth / 2, 140, descriptionWidth, descriptionLines * F);
    addAndMakeVisible(descriptionLabel);

    // 3. The maker's notice under the description.
    const auto notice = juce::String::fromUTF8("\xc2\xa9 ") + makerName();
    noticeLabel = makeLabel({}, notice, font, false);
    const int noticeWidth = textWidth(font, notice);
    // The notice starts 2F + 2 below 140, which leaves room for a two-line description whether or
    // not the description takes two lines.
    noticeLabel->setBounds(W / 2 - noticeWidth / 2, 140 + 2 * F + 2, noticeWidth, F);
    addAndMakeVisible(noticeLabel);

    // 4. Version, in the bottom right corner.
    const auto version = applicationVersion();
    versionLabel = makeLabel({}, version, font, false);
    const int versionWidth = textWidth(font, version);
    versionLabel->setBounds(W - 8 - versionWidth, H - F - 6, versionWidth, F);
    addAndMakeVisible(versionLabel);

    // 5. Mail.
    polyglade::loadResource(mailPicture, 109, "PNG");
    mailButton = new juce::ImageButton("mailImageBtn");
    setPictureButtonImages(*mailButton, mailPicture.image);
    mailButton->setTooltip("Email " + makerName());
    // The button sits right of the notice and 16 pixels above the version label.
    mailButton->setTopLeftPosition(noticeLabel->getRight() + 8, versionLabel->getY() - mailButton->getHeight() - 16);
    addAndMakeVisible(mailButton);
    mailButton->addListener(buttonListener);

    // 6. Web link.
    const auto site = settings.homePageAddress;
    webLink = new WebLink(site, site);
    webLink->setTooltip(makerName());
    webLink->setFont(font, false, juce::Justification::centred);
    webLink->setColour(juce::HyperlinkButton::textColourId, juce::Colour(0xff1f5866));
    // At least 140 wide, and wide enough for the whole address.
    const int linkWidth = juce::jmin(W - 16, juce::jmax(140, textWidth(font, site) + 8));
    webLink->setBounds(W / 2 - linkWidth / 2, noticeLabel->getBottom() + 6, linkWidth, 30);
    addAndMakeVisible(webLink);

    setSize(W, H);
}

AboutPageComponent::~AboutPageComponent()
{
    // The buttons are deleted before the pictures they show are freed.
    deleteAllChildren();
    logoPicture.free();
    mailPicture.free();
}
