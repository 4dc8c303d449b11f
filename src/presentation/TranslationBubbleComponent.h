#pragma once
#include "presentation/ResourceImage.h"
#include "presentation/BubbleLayout.h"
#include "settings/SettingsStore.h"
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The borderless window that shows a translation beside the mouse pointer: the logo at the
// top left (the bubble is dragged by it or by its body), a close button at the top right, the
// text in the translation language's font and, when a source language was detected, the line
// "Original in <language>" at the bottom. Created once, hidden, and reused for every
// translation; its position after a drag is kept in the settings.
class TranslationBubbleComponent : public juce::BubbleComponent, public juce::Button::Listener
{
public:
    // Called with true when the bubble shows, false when it closes (the owner's bubbleVisible).
    using VisibilityCallback = std::function<void(bool visible)>;
    // The monitors with their work areas, asked each time the bubble is placed.
    using MonitorSource = std::function<std::vector<polyglade::MonitorArea>()>;

    // `settings` supplies the working copies, both catalogs and the settings file, and must
    // outlive the bubble. `skin` is the background picture trimmed to its opaque part
    // (200 x 100). `monitors` tells where the bubble may go; without it, the desktop's
    // monitors as JUCE reports them (on X11 they know nothing of panels). Puts the bubble on the
    // desktop, hidden.
    TranslationBubbleComponent(polyglade::SettingsStore& settings, const juce::Image& skin,
                               VisibilityCallback bubbleVisibleChanged = {}, MonitorSource monitors = {});
    ~TranslationBubbleComponent() override;

    // Shows `text` beside the screen point (x, y), or at the remembered position. `detectedLanguage`
    // is a service code or empty; `success` tells a translation (in the font of the language it
    // is in) from messages (interface language's font). `resultLanguage` is the catalog position
    // of the language the translation is in; outside the catalog, the configured target.
    void showTranslation(int x, int y, const juce::String& text, const juce::String& detectedLanguage, bool success,
                         int resultLanguage = -1);

    // Hides the bubble and reports it no longer visible.
    void closeBubble();

    void getContentSize(int& width, int& height) override;
    void paintContent(juce::Graphics& g, int width, int height) override;
    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void buttonClicked(juce::Button* button) override;

    // What the bubble shows, for its owner and tests.
    const juce::TextLayout& getTextLayout() const { return textLayout; }
    const juce::AttributedString& getShownText() const { return shownText; }
    const juce::Label& getDetectedLanguageLabel() const { return labelDetectedSourceLanguage; }
    const juce::String& getDetectedLanguage() const { return detectedLanguage; }
    juce::Point<int> getSavedPosition() const { return savedPosition; }
    const juce::Image& getRenderedSkin() const { return renderedSkin; }
    // The window's outline handed to the system: the rendered skin's pixels above half alpha.
    const juce::RectangleList<int>& getWindowOutline() const { return windowOutline; }
    juce::Button& getCloseButton() { return closeButton; }
    juce::Button& getLogoButton() { return logoButton; }
    int getHeaderHeight() const { return headerHeight; }
    float getTextFontHeight() const { return fontHeight; }

    // The monitors as the desktop reports them.
    static std::vector<polyglade::MonitorArea> desktopMonitors();

private:
    polyglade::SettingsStore& settings;
    juce::Image skin;
    VisibilityCallback visibilityChanged;
    MonitorSource monitorSource;

    juce::Point<int> lastMousePosition;
    juce::Point<int> savedPosition { -1, -1 };
    juce::AttributedString shownText;
    juce::TextLayout textLayout;
    juce::DrawableButton closeButton { "closeButton", juce::DrawableButton::ImageRaw };
    juce::DrawableButton logoButton { "logoButton", juce::DrawableButton::ImageRaw };
    ResourceImage logoImage { false, true, false };
    ResourceImage closeImages[3];
    int minimumContentWidth = polyglade::BubbleMeasures::minimumContentWidth;
    int headerHeight = 37;
    juce::String detectedLanguage;
    juce::Label labelDetectedSourceLanguage { "labelDetectedSourceLanguage" };

    int labelWidth = 0;
    int labelHeight = 0;     // the label font's height, truncated
    float fontHeight = 17.0f; // nominal: the font height rules' figure
    juce::String textFontName;
    juce::String resultFontName; // the font of the language the last translation is in
    juce::Image renderedSkin;
    juce::RectangleList<int> windowOutline;

    const CGoogleLangContainer* languageAt(int position) const;
    juce::String interfaceFontName() const;
    void placeAt(juce::Point<int> point);
    void setInterfaceFontFactor(const juce::String& fontName);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TranslationBubbleComponent)
};
