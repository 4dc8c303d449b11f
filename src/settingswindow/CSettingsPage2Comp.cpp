/*
 * Builds the interface settings page in its constructor. The page holds a language list given
 * native names, fonts and English names by catalog position, an English label, a magnification
 * slider, an Apply button and two toggles. They are laid out as one block centred on the page and
 * mirrored for right-to-left interfaces. Nothing here changes settings: each control reports to
 * the listeners passed in. Beyond its children, the page keeps only the name and font arrays and
 * the slider's look. The look must outlive the slider, and that decides the destructor's order.
 */
#include "settingswindow/CSettingsPage2Comp.h"
#include "settingswindow/PageStyle.h"
#include "presentation/RightToLeftText.h"
#include <map>

using namespace polyglade;

namespace
{
// The magnification control's text box in the interface font.
class SliderLook : public juce::LookAndFeel_V4
{
public:
    // The page replaces this with the interface font before the slider is given this look.
    juce::Font font { 17.0f };

    SliderLook()
    {
        // The program's colours: dark text on a light box.
        auto& program = juce::LookAndFeel::getDefaultLookAndFeel();
        setColour(juce::Slider::textBoxTextColourId, program.findColour(juce::Label::textColourId));
        setColour(juce::Slider::textBoxBackgroundColourId, juce::Colours::white.withAlpha(0.7f));
        setColour(juce::Slider::textBoxOutlineColourId, program.findColour(juce::ComboBox::outlineColourId));
        setColour(juce::TextButton::buttonColourId, program.findColour(juce::TextButton::buttonColourId));
        setColour(juce::TextButton::textColourOffId, program.findColour(juce::TextButton::textColourOffId));
    }

    // The slider calls this whenever it builds its text box, and the label gets this look's font
    // and a narrow border.
    juce::Label* createSliderTextBox(juce::Slider& slider) override
    {
        auto* label = juce::LookAndFeel_V4::createSliderTextBox(slider);
        label->setFont(font);
        label->setBorderSize({ 1, 2, 1, 2 });
        return label;
    }
};
}

// Looks the English name up in a fixed table of UTF-8 literals and returns the decoded native
// name. A name missing from the table comes back unchanged, so such entries show their English
// name.
juce::String CSettingsPage2Comp::nativeNameOf(const juce::String& englishName)
{
    static const std::map<juce::String, const char*> names {
        { "Afrikaans", "Afrikaans" }, { "Albanian", "Shqiptar" }, { "Arabic", "\xd8\xa7\xd9\x84\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a\xd8\xa9" },
        { "Belarusian", "\xd0\x91\xd0\xb5\xd0\xbb\xd0\xb0\xd1\x80\xd1\x83\xd1\x81\xd0\xba\xd0\xb0\xd1\x8f" },
        { "Bulgarian", "\xd0\x91\xd1\x8a\xd0\xbb\xd0\xb3\xd0\xb0\xd1\x80\xd1\x81\xd0\xba\xd0\xb8" }, { "Catalan", "Catal\xc3\xa0" },
        { "Croatian", "Hrvatski" }, { "Czech", "\xc4\x8c" "esk\xc3\xbd" }, { "Danish", "Danske" }, { "Dutch", "Nederlands" },
        { "English", "English" }, { "Estonian", "Eesti" }, { "Filipino", "Filipino" }, { "Finnish", "Suomi" },
        { "French", "Fran\xc3\xa7" "ais" }, { "Galician", "Galego" }, { "German", "Deutsch" },
        { "Greek", "\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac" },
        { "Hebrew", "\xd7\xa2\xd7\x91\xd7\xa8\xd7\x99\xd7\xaa" }, { "Hindi", "\xe0\xa4\xb9\xe0\xa4\xbf\xe0\xa4\xa8\xe0\xa5\x8d\xe0\xa4\xa6\xe0\xa5\x80" },
        { "Hungarian", "Magyar" }, { "Icelandic", "\xc3\x8dslenska" }, { "Indonesian", "Indonesia" }, { "Irish", "Gaeilge" },
        { "Italian", "Italiano" }, { "Japanese", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e" }, { "Kiswahili", "Kiswahili" },
        { "Korean", "\xed\x95\x9c\xea\xb5\xad\xec\x9d\x98" }, { "Latvian", "Latvijas" }, { "Lithuanian", "Lietuvos" },
        { "Macedonian", "\xd0\x9c\xd0\xb0\xd0\xba\xd0\xb5\xd0\xb4\xd0\xbe\xd0\xbd\xd1\x81\xd0\xba\xd0\xb8" }, { "Malay", "Melayu" },
        { "Maltese", "Malti" }, { "Norwegian", "Norsk" }, { "Persian", "\xd9\x81\xd8\xa7\xd8\xb1\xd8\xb3\xdb\x8c" },
        { "Polish", "Polski" }, { "Portuguese", "Portugu\xc3\xaas" }, { "Romanian", "Rom\xc3\xa2n\xc4\x83" },
        { "Russian", "\xd0\xa0\xd1\x83\xd1\x81\xd1\x81\xd0\xba\xd0\xb8\xd0\xb9" }, { "Serbian", "\xd0\xa1\xd1\x80\xd0\xbf\xd1\x81\xd0\xba\xd0\xb8" },
        { "Simplified Chinese", "\xe7\xae\x80\xe4\xbd\x93\xe4\xb8\xad\xe6\x96\x87" }, { "Slovak", "Slovensk\xc3\xbd" },
        { "Slovenian", "Slovenski" }, { "Spanish", "Espa\xc3\xb1ol" }, { "Swedish", "Svenska" },
        { "Thai", "\xe0\xb8\xa0\xe0\xb8\xb2\xe0\xb8\xa9\xe0\xb8\xb2\xe0\xb9\x84\xe0\xb8\x97\xe0\xb8\xa2" },
        { "Chinese Traditional", "\xe7\xb9\x81\xe9\xab\x94\xe4\xb8\xad\xe6\x96\x87" }, { "Turkish", "T\xc3\xbcrk" },
        { "Ukrainian", "\xd0\xa3\xd0\xba\xd1\x80\xd0\xb0\xd1\x97\xd0\xbd\xd1\x81\xd1\x8c\xd0\xba\xd0\xb8\xd0\xb9" },
        { "Vietnamese", "Vi\xe1\xbb\x87t" }, { "Welsh", "Cymru" }, { "Yiddish", "\xd7\x99\xd7\x99\xd6\xb4\xd7\x93\xd7\x99\xd7\xa9" },
    };
    const auto found = names.find(englishName);
    return found != names.end() ? juce::String::fromUTF8(found->second) : englishName;
}

CSettingsPage2Comp::CSettingsPage2Comp(SettingsWindowHost& ownerToUse, juce::Button::Listener* buttonListener,
                                       juce::ComboBox::Listener* listListener, juce::Slider::Listener* sliderListener,
                                       int width, int height)
    : owner(ownerToUse)
{
    auto& settings = owner.settingsStore();
    auto& catalog = *settings.interfaceCatalog;
    auto& look = owner.interfaceLook();
    // This one flag decides the mirroring of the whole page: the order of list and label, and the
    // right alignment of the slider and the toggles.
    const bool rightToLeft = catalog.isInterfaceRightToLeft();
    const int W = width, H = height;

    // 1. The magnification control's own look, with the interface font.
    auto ownLook = std::make_unique<SliderLook>();
    // The text box font is the interface font scaled by the interface font factor. A copy is kept
    // because the look itself is moved into the member next.
    ownLook->font = look.interfaceFont(look.interfaceFontHeight * look.interfaceFontFactor);
    const auto textBoxFont = ownLook->font;
    sliderLook = std::move(ownLook);

    // 2. Native names (right-to-left ones in visual order) and fonts, by catalog position.
    juce::StringArray englishNames;
    for (int i = 0; i < catalog.size(); ++i)
    {
        auto* entry = catalog.getEntry(i);
        auto name = nativeNameOf(entry->englishName);
        // Only right-to-left languages are reordered, and if the visual conversion yields nothing,
        // the logical string is kept.
        if (isRightToLeftLanguageName(entry->englishName))
            if (auto visual = toVisualOrder(name); visual.isNotEmpty())
                name = visual;
        // The three arrays stay in catalog order, so position i in each belongs to catalog entry
        // i.
        nativeNames.add(name);
        interfaceFonts.add(entry->fontName);
        englishNames.add(entry->englishName);
    }

    // 3. The list and its label, the label always in English.
    interfaceLanguageList = new NativeNameComboBox("comboUILang", nativeNames, interfaceFonts, englishNames);
    interfaceLanguageList->setSize(240, 24);
    addAndMakeVisible(interfaceLanguageList);
    interfaceLanguageList->addListener(listListener);

    const auto labelFont = englishLabelFont();
    interfaceLanguageLabel = makeLabel("labelUILang", "Interface Language", labelFont, rightToLeft);
    // The label text stays English in every interface language; only non-English interfaces also
    // get a translated tooltip.
    if (settings.interfaceLanguage != "English")
        interfaceLanguageLabel->setTooltip(juce::translate(juce::String::fromUTF8("Oberfl\xc3\xa4" "chensprache")));
    addAndMakeVisible(interfaceLanguageLabel);
    // L, the label's measured width, sizes the block below.
    const int L = textWidth(labelFont, "Interface Language");

    // 4.
    applyButton = new juce::TextButton(juce::translate(applyText()));
    fitTextButton(*applyButton, owner);
    // Apply starts disabled, and the window's change handlers enable it once a setting changes.
    applyButton->setEnabled(false);
    addAndMakeVisible(applyButton);
    applyButton->addListener(buttonListener);

    // 5. The block.
    const int T = 240 + L + 6;
    const int X0 = W / 2 - T / 2;
    // Centres the block vertically from its estimated height: the Apply button, two and a half
    // 24-pixel rows and 93 pixels for the rest. Example: a 24-pixel button and H = 400 give 200 -
    // floor(177 / 2) = 112.
    const int Y0 = H / 2 - (int) std::floor((applyButton->getHeight() + 2.5 * 24 + 93) / 2);

    // 6. The list: English names in catalog order, id = position + 1.
    interfaceLanguageList->setTopLeftPosition(rightToLeft ? X0 : X0 + L + 6, Y0);
    interfaceLanguageList->setEditableText(false);
    interfaceLanguageList->setJustificationType(juce::Justification::centred);
    for (int i = 0; i < catalog.size(); ++i)
        interfaceLanguageList->addItem(catalog.getEntry(i)->displayName, i + 1);
    // The id is the catalog index plus one, matching the items just added. dontSendNotification
    // keeps this initial choice away from comboBoxChanged, which would store it and enable Apply.
    interfaceLanguageList->setSelectedId(catalog.indexOfInterfaceLanguage(settings.interfaceLanguage) + 1,
                                         juce::dontSendNotification);

    // 7.
    if (rightToLeft)
        interfaceLanguageLabel->setBounds(interfaceLanguageList->getRight() + 6, Y0, L, 24);
    else
        interfaceLanguageLabel->setBounds(X0, Y0, L, 24);

    // 8. Magnification of the translation, 100 to 300 % in steps of 25.
    magnification = new juce::Slider("slider");
    magnification->setLookAndFeel(sliderLook.get());
    magnification->setSliderStyle(juce::Slider::IncDecButtons);
    // Steps of 25 give 100, 125 and so on up to 300. Every one of these values has three digits,
    // so the text box is measured with "100".
    magnification->setRange(100.0, 300.0, 25.0);
    const auto suffix = " % " + juce::translate(juce::String::fromUTF8("Vergr\xc3\xb6\xc3\x9f" "erung der \xc3\x9c" "bersetzung"));
    magnification->setTextValueSuffix(suffix);
    const int textBoxWidth = textWidth(textBoxFont, "100" + suffix) + 6;
    // The read-only box is just wide enough for three digits and the suffix, plus 6 pixels, and
    // the slider adds 48 pixels for its buttons.
    magnification->setTextBoxStyle(juce::Slider::TextBoxLeft, true, textBoxWidth, 24);
    magnification->setIncDecButtonsMode(juce::Slider::incDecButtonsDraggable_AutoDirection);
    // The stored factor is a fraction, so 1.25 shows as 125.
    magnification->setValue(settings.translationFontScaleFactor * 100.0, juce::dontSendNotification);
    magnification->setBounds(X0, interfaceLanguageLabel->getBottom() + 6, textBoxWidth + 48, 24);
    // Right to left, the slider's right edge lines up with the label's right edge, which is the
    // block's right edge.
    if (rightToLeft)
        magnification->setTopLeftPosition(interfaceLanguageLabel->getRight() - magnification->getWidth(),
                                          magnification->getY());
    addAndMakeVisible(magnification);
    magnification->addListener(sliderListener);

    // 9.
    applyButton->setTopLeftPosition(W / 2 - applyButton->getWidth() / 2, Y0 + 2 * 24 + 18);

    // 10., 11. The two toggles.
    showInfoToggle = new juce::ToggleButton(juce::translate("Zeige die Anleitung bei Start"));
    dictionaryToggle = new juce::ToggleButton(juce::translate(juce::String::fromUTF8("Suche im Google W\xc3\xb6rterbuch")));
    dictionaryToggle->setTooltip(
        juce::translate(juce::String::fromUTF8("Einzelne W\xc3\xb6rter im Google W\xc3\xb6rterbuch suchen")));
    // The first toggle starts 12 pixels below Apply, and each later one 6 pixels below the
    // previous.
    int y = applyButton->getBottom() + 12;
    for (auto [toggle, state] : { std::pair { showInfoToggle, settings.showInfoAtStart },
                                  std::pair { dictionaryToggle, settings.useGoogleDictionary } })
    {
        // The orientation is stored in each toggle's properties under the look's right-to-left
        // key.
        toggle->getProperties().set(OldSchoolLookAndFeel::rightToLeftProperty, rightToLeft);
        // The width of 100 is only a start that fitToggleWidth replaces with a width fitted to the
        // text. Only after that can a right-to-left toggle be right-aligned.
        toggle->setBounds(X0, y, 100, 24);
        look.fitToggleWidth(*toggle);
        if (rightToLeft)
            toggle->setTopLeftPosition(interfaceLanguageLabel->getRight() - toggle->getWidth(), y);
        // The state is set without notification so the initial state does not reach buttonClicked.
        toggle->setToggleState(state, juce::dontSendNotification);
        addAndMakeVisible(toggle);
        toggle->addListener(buttonListener);
        y = toggle->getBottom() + 6;
    }
    setSize(W, H);
}

CSettingsPage2Comp::~CSettingsPage2Comp()
{
    // The slider drops its pointer to sliderLook before the look is deleted. The children go next,
    // and the look last.
    if (magnification != nullptr)
        magnification->setLookAndFeel(nullptr);
    deleteAllChildren();
    sliderLook.reset();
}
