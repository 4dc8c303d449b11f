/*
 * Builds the instructions page. create translates the instruction lines, converts each to visual
 * order for right-to-left interfaces, and hands them to a label that paints one row per lineStep.
 * addPicturesAndButton has to come after create, because it places the pictures by lineStep and by
 * the label's bounds. For right-to-left interfaces the translations come from logicalTranslation,
 * which keeps its own parsed copy of the interface translation.
 */
#include "settingswindow/MainPageComp.h"
#include "presentation/ResourceImage.h"
#include "settingswindow/InstructionText.h"
#include "settingswindow/PageStyle.h"
#include "presentation/RightToLeftText.h"
#include "presentation/TextShaper.h"

using namespace polyglade;

namespace
{
// The instruction text, one line to a row of the height the pictures beside it are placed
// by, the block centred vertically.
class InstructionLabel : public juce::Label
{
public:
    InstructionLabel(const juce::StringArray& textLines, int step, bool rightToLeftText)
        : juce::Label("Infotext", textLines.joinIntoString("\n")), lines(textLines), rowHeight(step),
          rightToLeft(rightToLeftText)
    {
    }

    void paint(juce::Graphics& g) override
    {
        g.setColour(findColour(juce::Label::textColourId));
        // The rows are centred as a block: a 250-high label with 10 lines at a step of 17 gives
        // top = (250 - 170) / 2 = 40.
        const int top = (getHeight() - lines.size() * rowHeight) / 2;
        for (int i = 0; i < lines.size(); ++i)
            TextShaper::drawText(g, lines[i], getFont(),
                                 juce::Rectangle<int>(0, top + i * rowHeight, getWidth(), rowHeight).toFloat(),
                                 rightToLeft ? juce::Justification::centredRight : juce::Justification::centredLeft);
    }

private:
    juce::StringArray lines;
    int rowHeight;
    bool rightToLeft;
};
}

namespace polyglade
{
// Left-to-right interfaces use JUCE's current translation as it is. For right-to-left ones, the
// language's translation resource is parsed again, and the parse is kept in the two function
// statics until the interface language changes.
juce::String logicalTranslation(SettingsStore& settings, const juce::String& german)
{
    auto& catalog = *settings.interfaceCatalog;
    if (!catalog.isInterfaceRightToLeft())
        return juce::translate(german);

    static juce::String loadedLanguage;
    static std::unique_ptr<juce::LocalisedStrings> logical;
    if (logical == nullptr || loadedLanguage != settings.interfaceLanguage)
    {
        const auto position = catalog.indexOfInterfaceLanguage(settings.interfaceLanguage);
        const auto bytes = resourceBytes(catalog.getEntry(position)->resourceId, "TranslationFile");
        logical = CUILanguageCatalog::parseTranslation(
            juce::String::fromUTF8((const char*) bytes.getData(), (int) bytes.getSize()));
        loadedLanguage = settings.interfaceLanguage;
    }
    return logical->translate(german);
}
}

MainPageComp* MainPageComp::create(int width, SettingsWindowHost& owner)
{
    auto* page = new MainPageComp();
    auto& settings = owner.settingsStore();
    auto& look = owner.interfaceLook();
    page->rightToLeft = settings.interfaceCatalog->isInterfaceRightToLeft();

    // The lines are kept on the page as well as in the label, so callers can read them exactly as
    // shown.
    page->lines = instructionLines(
        settings.interfaceLanguage, [&](const juce::String& german) { return logicalTranslation(settings, german); },
        page->rightToLeft ? std::function<juce::String(const juce::String&)>(
                                [](const juce::String& line) { return toVisualOrder(line); })
                          : std::function<juce::String(const juce::String&)>());

    page->labelFont = interfaceLabelFont(owner);
    // For example, a font height of 17 and a factor of 1.0 give a step of 17; the painted rows and
    // the picture tops both use this step.
    page->lineStep = (int) std::floor(look.interfaceFontHeight * look.interfaceFontFactor);
    page->instructionLabel = new InstructionLabel(page->lines, page->lineStep, page->rightToLeft);
    page->instructionLabel->setFont(page->labelFont);
    // The label leaves a 36-pixel margin on each side and is 250 high inside the 270-high page.
    page->instructionLabel->setBounds(36, 0, width - 72, 250);
    page->addAndMakeVisible(page->instructionLabel);
    page->setSize(width, 270);
    return page;
}

void MainPageComp::addPicturesAndButton(juce::Drawable* keyboardPicture, juce::Drawable* trayIconPicture,
                                        juce::Button::Listener* listener, int settingsWindowHeight, int tabBarDepth)
{
    auto place = [this](juce::DrawableButton*& button, juce::Drawable* picture, int top)
    {
        button = new juce::DrawableButton({}, juce::DrawableButton::ImageRaw);
        button->setImages(picture);
        const auto size = picture != nullptr ? picture->getDrawableBounds().toNearestInt() : juce::Rectangle<int>();
        // On a right-to-left page the pictures sit at the label's left edge, opposite the
        // right-aligned text; otherwise they end at the label's right edge.
        const int x = rightToLeft ? instructionLabel->getX() : instructionLabel->getRight() - size.getWidth();
        button->setBounds(x, top, size.getWidth(), size.getHeight());
        addAndMakeVisible(button);
    };
    // The tray picture goes at row 9 and the keyboard picture at row 4, each plus 3 pixels; with a
    // step of 17 the keyboard picture's top is 4 * 17 + 3 = 71.
    place(trayIconButton, trayIconPicture, 9 * lineStep + 3);
    place(keyboardButton, keyboardPicture, 4 * lineStep + 3);

    showTrayButton = new juce::TextButton(juce::translate(showTrayText()));
    const auto font = getLookAndFeel().getTextButtonFont(*showTrayButton, 36);
    showTrayButton->setSize(textWidth(font, showTrayButton->getButtonText()) + 36, 36);
    // The button sits 8 pixels above the tab bar at the window's bottom; it is its text width plus
    // 36 wide.
    const int top = settingsWindowHeight - 36 - tabBarDepth - 8;
    if (rightToLeft)
        showTrayButton->setTopLeftPosition(instructionLabel->getRight() - showTrayButton->getWidth(), top);
    else
        showTrayButton->setTopLeftPosition(instructionLabel->getX(), top);
    addAndMakeVisible(showTrayButton);
    showTrayButton->addListener(listener);
}

MainPageComp::~MainPageComp()
{
    // Every child was created with new in this file and is held only through the component tree,
    // so it is deleted here.
    deleteAllChildren();
}
