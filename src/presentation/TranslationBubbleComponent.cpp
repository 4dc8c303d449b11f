/*
 * A desktop window that shows one translation result in a skinned bubble, with a logo that serves
 * as a drag handle, a close button, and a label naming the detected source language when one is
 * known. showTranslation picks the text's font, language and direction and lays it out at a
 * balanced width. placeAt then sizes and places the window, renders the skin and shapes the window
 * to it, and paint draws the skin and the stored layout. While the bubble is dragged its position
 * is written to the settings file, and showTranslation reuses it when the bubble position flag is
 * 1.
 */
#include "presentation/TranslationBubbleComponent.h"
#include "presentation/WindowShape.h"
#include "presentation/FontResolver.h"
#include "presentation/RightToLeftText.h"
#include "presentation/ShapingLookAndFeel.h"
#include "presentation/TextShaper.h"
#include <cmath>

using namespace polyglade;

namespace
{
const juce::Colour labelColour(150, 96, 152);

// Used when the resource has no drawable bounds, so the buttons still get a size.
juce::Point<int> drawableSize(const ResourceImage& image, juce::Point<int> fallback)
{
    if (image.drawableBounds != nullptr)
        return { image.drawableBounds->getWidth(), image.drawableBounds->getHeight() };
    return fallback;
}
}

TranslationBubbleComponent::TranslationBubbleComponent(SettingsStore& store, const juce::Image& skinImage,
                                                       VisibilityCallback bubbleVisibleChanged, MonitorSource monitors)
    : settings(store), skin(skinImage), visibilityChanged(std::move(bubbleVisibleChanged)),
      monitorSource(std::move(monitors))
{
    // The skin draws the bubble's edge and shadow; the framework's bubble brings its own
    // shadow effect and ignores the mouse, neither of which fits a window that is dragged.
    setComponentEffect(nullptr);
    // Both the bubble and its children take clicks; the logo's clicks also reach the bubble as a
    // mouse listener.
    setInterceptsMouseClicks(true, true);
    setOpaque(false);
    // Focus is needed for Escape to reach keyPressed.
    setWantsKeyboardFocus(true);

    labelDetectedSourceLanguage.setColour(juce::Label::textColourId, labelColour);
    labelDetectedSourceLanguage.setJustificationType(juce::Justification::centred);
    labelDetectedSourceLanguage.setBorderSize({});
    // A scale of 1 keeps the label from squeezing; its width is measured exactly in
    // showTranslation.
    labelDetectedSourceLanguage.setMinimumHorizontalScale(1.0f);
    // Clicks on the label go to the bubble.
    labelDetectedSourceLanguage.setInterceptsMouseClicks(false, false);
    addChildComponent(labelDetectedSourceLanguage);

    loadResource(logoImage, 114, "PNG");
    const int closeIds[3] = { 105, 106, 107 }; // normal, mouse over, pressed
    for (int i = 0; i < 3; ++i)
    {
        closeImages[i].asDrawable = true;
        loadResource(closeImages[i], closeIds[i], "RCDATA");
    }
    closeButton.setImages(closeImages[0].drawable.get(), closeImages[1].drawable.get(), closeImages[2].drawable.get());
    logoButton.setImages(logoImage.drawable.get());

    const auto logoSize = drawableSize(logoImage, { 156, 37 });
    const auto closeSize = drawableSize(closeImages[0], { 26, 25 });
    // The header is the taller button; the text area begins below it.
    headerHeight = std::max(logoSize.y, closeSize.y);
    logoButton.setSize(logoSize.x, logoSize.y);
    closeButton.setSize(closeSize.x, closeSize.y);

    for (auto* button : { &closeButton, &logoButton })
    {
        // The buttons take no focus, so it stays with the bubble for Escape.
        button->setWantsKeyboardFocus(false);
        addAndMakeVisible(button);
    }
    closeButton.addListener(this);
    // Pressing, dragging and releasing on the logo drags the bubble.
    logoButton.addMouseListener(this, false);

    // -1 means no coordinate has been saved.
    savedPosition = { settings.file().getIntValue(SettingsKeys::popUpX, -1),
                      settings.file().getIntValue(SettingsKeys::popUpY, -1) };

    // Hidden until the first showTranslation.
    setVisible(false);
    // On X11 a window changes its always-on-top state only by being made anew, which would
    // drop its shape: it is made on top from the start.
    setAlwaysOnTop(true);
    // Semi-transparent, so the skin's alpha shows at its edges.
    addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIsSemiTransparent);
}

TranslationBubbleComponent::~TranslationBubbleComponent()
{
    // The listeners are removed while the buttons and this object are still whole.
    logoButton.removeMouseListener(this);
    closeButton.removeListener(this);
}

const CGoogleLangContainer* TranslationBubbleComponent::languageAt(int position) const
{
    auto* catalog = settings.translationCatalog.get();
    if (catalog == nullptr)
        return nullptr;
    // An out-of-range index, such as -1, falls back to the target language; if that is out of
    // range too, the result is null.
    if (position < 0 || position >= catalog->getNumEntries())
        position = settings.targetLanguage;
    return position >= 0 && position < catalog->getNumEntries() ? catalog->getEntry(position) : nullptr;
}

juce::String TranslationBubbleComponent::interfaceFontName() const
{
    return settings.interfaceCatalog != nullptr ? settings.interfaceCatalog->interfaceFont() : juce::String("Century Gothic");
}

void TranslationBubbleComponent::showTranslation(int x, int y, const juce::String& text,
                                                 const juce::String& detected, bool success, int resultLanguage)
{
    // Hidden first; it is shown again after being resized and placed.
    if (isVisible())
        setVisible(false);

    detectedLanguage = detected;
    textLayout = {};

    // After a swap the result is in the configured source language, not the target: its
    // font, script and direction are the ones that fit.
    const auto* language = languageAt(resultLanguage);
    // The language's font; with a catalog but no matching language, an empty name; with no
    // catalog, the interface font.
    resultFontName = language != nullptr ? language->fontName
                   : settings.translationCatalog != nullptr ? juce::String() : interfaceFontName();
    // A failure message is in the interface's language, so it uses the interface font and
    // language.
    textFontName = success ? resultFontName : interfaceFontName();
    const auto textLanguage = success ? (language != nullptr ? language->englishName : juce::String("English"))
                                      : settings.interfaceLanguage;

    // A scale factor that is not positive (a damaged settings file) would draw no text at all.
    auto scale = settings.translationFontScaleFactor;
    // The !(scale > 0) form also rejects NaN.
    if (!(scale > 0.0f) || !std::isfinite(scale))
        scale = 1.0f;
    fontHeight = fontHeightFor(settings.interfaceLanguage, textFontName, true, scale);

    auto& fonts = FontResolver::instance();
    const auto font = fonts.fontForText(textFontName, textLanguage, text, fontHeight, false);
    const bool rightToLeft = language != nullptr && isRightToLeftLanguageName(language->englishName);
    const auto justification = rightToLeft ? juce::Justification::centredRight : juce::Justification::centredLeft;
    auto attributed = [&](const juce::String& content)
    {
        juce::AttributedString result;
        result.setWordWrap(juce::AttributedString::byWord);
        result.setJustification(justification);
        fonts.appendWithFallback(result, content, font, fontHeight, textLanguage, juce::Colours::black);
        return result;
    };
    // Translations in a right-to-left language, and the interface texts of a right-to-left
    // interface, come in visual order: their lines are cut from the right (wrapRightToLeft).
    const bool visualOrder = success ? rightToLeft
                                     : settings.interfaceCatalog != nullptr && settings.interfaceCatalog->isInterfaceRightToLeft();
    // Widths are measured with the main font, not with the fallback fonts appended later.
    auto measure = [&font](const juce::String& line) { return TextShaper::width(line, font); };

    minimumContentWidth = BubbleMeasures::minimumContentWidth;
    labelWidth = 0;
    labelHeight = 0;

    // A label appears only for a code the catalog knows; an unknown code is cleared, so no label
    // area is reserved.
    if (detectedLanguage.isNotEmpty())
    {
        auto* catalog = settings.translationCatalog.get();
        const int position = catalog != nullptr ? catalog->findCode(detectedLanguage) : -1;
        if (position < 0)
        {
            detectedLanguage.clear();
        }
        else
        {
            const auto original = juce::translate("Original in");
            const auto name = catalog->getEntry(position)->displayName;
            // Right-to-left interface texts are stored in visual order: the name goes on the left.
            const bool interfaceRightToLeft = settings.interfaceCatalog != nullptr
                                           && settings.interfaceCatalog->isInterfaceRightToLeft();
            const auto labelText = interfaceRightToLeft ? name + " " + original : original + " " + name;
            const auto labelFont = fonts.fontForText(textFontName, settings.interfaceLanguage, labelText, fontHeight, true);
            labelDetectedSourceLanguage.setFont(labelFont);
            labelDetectedSourceLanguage.setText(labelText, juce::dontSendNotification);
            // Rounded up to whole pixels so the label is never cut short.
            labelWidth = (int) std::ceil(TextShaper::width(labelText, labelFont));
            labelHeight = (int) labelFont.getHeight();
            // The content is widened as needed so the label fits.
            minimumContentWidth = minimumContentWidthFor(labelWidth);
        }
    }

    const int layoutWidth = layoutWidthFor(scale, labelWidth);
    if (visualOrder)
    {
        // balancedLayoutWidth receives a trial that returns the line lengths at a given width;
        // here they come from wrapRightToLeft, measured with the same font.
        const int width = balancedLayoutWidth(layoutWidth, labelWidth, [&](int trialWidth)
        {
            std::vector<float> lengths;
            for (const auto& line : wrapRightToLeft(text, (float) trialWidth, measure))
                lengths.push_back(measure(line));
            return lengths;
        });
        // Joined with '\n' so TextShaper keeps each wrapped line as its own paragraph.
        shownText = attributed(wrapRightToLeft(text, (float) width, measure).joinIntoString("\n"));
        // The lines are final: the layout must not wrap them again.
        textLayout = TextShaper::layout(shownText, 1.0e6f);
    }
    else
    {
        shownText = attributed(text);
        // The trial reads shownText, which is set just above; every trial shares one shaping key,
        // so TextShaper's cache reuses the shaped paragraphs.
        const int width = balancedLayoutWidth(layoutWidth, labelWidth, [this](int trialWidth)
        {
            const auto trial = TextShaper::layout(shownText, (float) trialWidth);
            std::vector<float> lengths;
            for (int i = 0; i < trial.getNumLines(); ++i)
                lengths.push_back(trial.getLine(i).getLineBoundsX().getLength());
            return lengths;
        });
        textLayout = TextShaper::layout(shownText, (float) width);
    }

    // The saved position is used only when the flag is 1 and at least one coordinate was saved.
    const bool useSavedPosition = settings.bubblePositionFlag == 1 && (savedPosition.x != -1 || savedPosition.y != -1);
    placeAt(useSavedPosition ? savedPosition : juce::Point<int>(x, y));

    const int inset = BubbleMeasures::buttonInset;
    // Placed after placeAt, since they depend on the new width.
    closeButton.setTopLeftPosition(getWidth() - closeButton.getWidth() - inset, inset);
    logoButton.setTopLeftPosition(inset, inset);

    if (detectedLanguage.isNotEmpty())
    {
        // Centred horizontally, 12 px above the bottom edge.
        labelDetectedSourceLanguage.setBounds(getWidth() / 2 - labelWidth / 2, getHeight() - labelHeight - 12, labelWidth,
                                              labelHeight);
        labelDetectedSourceLanguage.setVisible(true);
    }
    else
    {
        labelDetectedSourceLanguage.setVisible(false);
    }

    // The on-top state is set again on each show.
    setAlwaysOnTop(true);
    setVisible(true);
    toFront(false);
    repaint();
    if (visibilityChanged)
        visibilityChanged(true);
}

void TranslationBubbleComponent::closeBubble()
{
    setVisible(false);
    if (visibilityChanged)
        visibilityChanged(false);
}

void TranslationBubbleComponent::getContentSize(int& width, int& height)
{
    // The size comes from the layout, the minimum content width, the header and the label area.
    const auto size = contentSizeFor(textLayout.getWidth(), textLayout.getHeight(), minimumContentWidth, headerHeight,
                                     labelAreaFor(detectedLanguage.isNotEmpty(), labelHeight));
    width = size.x;
    height = size.y;
}

std::vector<MonitorArea> TranslationBubbleComponent::desktopMonitors()
{
    std::vector<MonitorArea> monitors;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        monitors.push_back({ display.totalArea, display.userArea });
    return monitors;
}

void TranslationBubbleComponent::placeAt(juce::Point<int> point)
{
    int contentWidth = 0, contentHeight = 0;
    getContentSize(contentWidth, contentHeight);
    const auto size = bubbleSizeFor({ contentWidth, contentHeight });
    // An injected monitorSource takes the place of the real displays.
    const auto bounds = placeBubble(point, size, monitorSource ? monitorSource() : desktopMonitors());

    renderedSkin = renderBubbleSkin(skin, size.x, size.y);
    // The window shape follows the rendered skin's outline.
    windowOutline = opaqueOutline(renderedSkin, 128);
    // Without its skin the bubble is a plain rectangle rather than an empty shape.
    if (windowOutline.isEmpty())
        windowOutline = juce::RectangleList<int>(juce::Rectangle<int>(size.x, size.y));
    setBounds(bounds);
    // The shape is applied after the bounds, at the new size.
    applyWindowShape(*this, windowOutline);
}

void TranslationBubbleComponent::paint(juce::Graphics& g)
{
    if (renderedSkin.isValid())
        g.drawImageAt(renderedSkin, 0, 0);
    else
        g.fillAll(juce::Colour(0xfff3f0f3));

    int contentWidth = 0, contentHeight = 0;
    getContentSize(contentWidth, contentHeight);
    juce::Graphics::ScopedSaveState state(g);
    // The content is centred, and the +3 offset with the -6 clip leaves a 3 px margin on each
    // side; for example, a 300 px window with 260 px content puts the origin at x = 23.
    g.setOrigin({ (getWidth() - contentWidth) / 2 + 3, (getHeight() - contentHeight) / 2 + 3 });
    g.reduceClipRegion(0, 0, contentWidth - 6, contentHeight - 6);
    paintContent(g, contentWidth, contentHeight);
}

void TranslationBubbleComponent::setInterfaceFontFactor(const juce::String& fontName)
{
    if (auto* look = dynamic_cast<ShapingLookAndFeel*>(&getLookAndFeel()))
        look->interfaceFontFactor = interfaceFontFactorFor(fontName);
}

void TranslationBubbleComponent::paintContent(juce::Graphics& g, int width, int height)
{
    g.setColour(juce::Colours::black);
    const int labelArea = labelAreaFor(detectedLanguage.isNotEmpty(), labelHeight);
    // The text area lies between the header and the label area.
    const juce::Rectangle<float> area(0.0f, (float) headerHeight, (float) (width - 6),
                                      (float) (height - 6 - headerHeight - labelArea));
    // The text block sits in the middle; its lines keep their own alignment inside it.
    auto block = juce::Rectangle<float>(textLayout.getWidth(), textLayout.getHeight()).withCentre(area.getCentre());
    // Rounded to whole pixels, so the text lands on pixel positions.
    block.setPosition(std::round(block.getX()), std::round(block.getY()));

    // interfaceFontFactor is a field of the look; it is set for the result font during this draw
    // and returned to the interface font's factor afterwards, so text drawn later through the same
    // look uses the interface factor.
    setInterfaceFontFactor(resultFontName);
    textLayout.draw(g, block);
    setInterfaceFontFactor(interfaceFontName());
}

void TranslationBubbleComponent::mouseDown(const juce::MouseEvent& e)
{
    // Screen coordinates, because the window moves during the drag and local ones would shift with
    // it.
    lastMousePosition = e.getScreenPosition();
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    logoButton.setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

void TranslationBubbleComponent::mouseDrag(const juce::MouseEvent& e)
{
    const auto position = e.getScreenPosition();
    // Moves by the pointer's screen delta since the last event.
    setTopLeftPosition(getPosition() + (position - lastMousePosition));
    lastMousePosition = position;

    savedPosition = getPosition();
    // Written on every drag step, so the position survives even without a mouse-up.
    settings.file().setValue(SettingsKeys::popUpX, savedPosition.x);
    settings.file().setValue(SettingsKeys::popUpY, savedPosition.y);
    repaint();
}

void TranslationBubbleComponent::mouseUp(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
    logoButton.setMouseCursor(juce::MouseCursor::NormalCursor);
}

bool TranslationBubbleComponent::keyPressed(const juce::KeyPress& key)
{
    // Escape closes the bubble; other keys are left to other handlers.
    if (key == juce::KeyPress::escapeKey)
    {
        closeBubble();
        return true;
    }
    return false;
}

void TranslationBubbleComponent::buttonClicked(juce::Button* button)
{
    if (button == &closeButton)
        closeBubble();
}
