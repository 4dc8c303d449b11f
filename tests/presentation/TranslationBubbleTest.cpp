/*
 * Drives TranslationBubbleComponent as a real on-screen window against real settings loaded from a
 * temporary folder, and checks its size, position, shape, closing, dragging, font scaling, text
 * direction and glyph coverage. The BubbleOnScreen fixture builds settings with an English
 * interface and a German target, installs the program's look as the default, loads the skin and
 * then creates the bubble with a callback that records each visibility change. Each test picks a
 * target language with setTarget before calling showTranslation, then reads back the bubble's
 * shown attributed text, its text layout, its label and its window outline. Right-to-left samples
 * go through toVisualOrder and reorderSentencesForDisplay first, which is why those tests need the
 * system fribidi library loaded.
 */
#include "presentation/TranslationBubbleComponent.h"
#include "WindowSystemProbe.h"
#include "app/OldSchoolLookAndFeel.h"
#include "catalog/LanguageTable.h"
#include "presentation/FontResolver.h"
#include "presentation/GlyphIdTypeface.h"
#include "presentation/RightToLeftText.h"
#include "support/MiniTranslations.h"
#include "support/SystemFribidi.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <iostream>
#include <map>

using namespace polyglade;

namespace
{
// Literals containing non-ASCII characters must be read as UTF-8; a plain const char* conversion
// to juce::String would not decode them that way.
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

// A sentence in each language of the table, as the service would answer it.
const std::map<juce::String, const char*>& sampleSentences()
{
    // A function-local static, so the map is built on first use and shared by every test. It is
    // keyed by the English name that languageTable rows return from englishName().
    static const std::map<juce::String, const char*> sentences {
        { "Afrikaans", "Goeie môre! Die weer is vandag baie mooi, nè? Ons gaan ’n entjie stap." },
        { "Albanian", "Mirëmëngjes! Moti është shumë i bukur sot, çfarë thua?" },
        { "Arabic", "صباح الخير! الطقس جميل جدا اليوم. هل نذهب إلى الحديقة؟" },
        { "Belarusian", "Добрай раніцы! Сёння вельмі добрае надвор'е, хадзем на шпацыр у лес." },
        { "Bulgarian", "Добро утро! Времето днес е много хубаво, хайде да се разходим." },
        { "Catalan", "Bon dia! Avui fa molt bon temps; anem a passejar per la plaça, col·lega." },
        { "Simplified Chinese", "早上好！今天天气很好，我们去公园散步吧。" },
        { "Chinese Traditional", "早安！今天天氣很好，我們去公園散步吧。" },
        { "Croatian", "Dobro jutro! Vrijeme je danas lijepo; hoćemo li u šetnju, đače?" },
        { "Czech", "Dobré ráno! Dnes je krásné počasí, řekl bych, že půjdeme ven." },
        { "Danish", "Godmorgen! Vejret er smukt i dag, så vi går en tur ved søen og køber æbler." },
        { "Dutch", "Goedemorgen! Het weer is vandaag erg mooi, zullen we naar het café gaan?" },
        { "English", "Good morning! The weather is very nice today, shall we go for a walk?" },
        { "Estonian", "Tere hommikust! Ilm on täna väga ilus, lähme õue jalutama." },
        { "Filipino", "Magandang umaga! Napakaganda ng panahon ngayon, señor." },
        { "Finnish", "Hyvää huomenta! Sää on tänään todella kaunis, mennään kävelylle." },
        { "French", "Bonjour ! Il fait très beau aujourd'hui, allons nous promener près de l'église « Saint-Éloi »." },
        { "Galician", "Bo día! Hoxe vai moi bo tempo, imos dar un paseo pola ribeira." },
        { "German", "Guten Morgen! Das Wetter ist heute sehr schön; wir gehen an der Straße spazieren." },
        { "Greek", "Καλημέρα! Ο καιρός είναι πολύ ωραίος σήμερα, πάμε μια βόλτα;" },
        { "Hebrew", "בוקר טוב! מזג האוויר יפה מאוד היום. נצא לטיול?" },
        { "Hindi", "सुप्रभात! आज मौसम बहुत अच्छा है, चलो टहलने चलते हैं।" },
        { "Hungarian", "Jó reggelt! Ma nagyon szép idő van, menjünk sétálni a hűvös erdőbe." },
        { "Icelandic", "Góðan daginn! Veðrið er mjög fallegt í dag, þú ættir að fara út." },
        { "Indonesian", "Selamat pagi! Cuaca hari ini sangat cerah, ayo jalan-jalan." },
        { "Irish", "Dia duit ar maidin! Tá an aimsir go hálainn inniu, téimis amach." },
        { "Italian", "Buongiorno! Oggi il tempo è molto bello, andiamo a fare una passeggiata là." },
        { "Japanese", "おはようございます！今日はとても良い天気ですね。散歩に行きましょう。" },
        { "Korean", "좋은 아침입니다! 오늘은 날씨가 정말 좋네요. 산책하러 갑시다." },
        { "Latvian", "Labrīt! Šodien ir ļoti jauks laiks, ejam pastaigāties gar ezeru." },
        { "Lithuanian", "Labas rytas! Šiandien oras labai gražus, eikime pasivaikščioti į mišką." },
        { "Macedonian", "Добро утро! Времето денес е многу убаво, ајде да прошетаме до ѕидот." },
        { "Malay", "Selamat pagi! Cuaca hari ini sangat cantik, mari kita berjalan-jalan." },
        { "Maltese", "Bonġu! It-temp illum sabiħ ħafna, ejja nimxu ftit ħdejn il-baħar taż-żona ċentrali." },
        { "Norwegian", "God morgen! Været er veldig fint i dag, så vi går en tur ved sjøen og spiser blåbær." },
        { "Persian", "صبح بخیر! امروز هوا خیلی خوب است، بیایید به پارک بزرگ برویم." },
        { "Polish", "Dzień dobry! Dziś jest bardzo ładna pogoda, chodźmy na spacer nad jezioro." },
        { "Portuguese", "Bom dia! Hoje o tempo está lindo, não vamos ficar em casa à toa." },
        { "Romanian", "Bună dimineața! Vremea este foarte frumoasă astăzi, hai să ne plimbăm prin oraș." },
        { "Russian", "Доброе утро! Сегодня очень хорошая погода, пойдём гулять в парк." },
        { "Serbian", "Добро јутро! Данас је време веома лепо, хајде да прошетамо до ћошка." },
        { "Slovak", "Dobré ráno! Dnes je veľmi pekné počasie, poďme sa prejsť." },
        { "Slovenian", "Dobro jutro! Danes je zelo lepo vreme, pojdimo na sprehod čez polje." },
        { "Spanish", "¡Buenos días! Hoy hace muy buen tiempo, ¿vamos a dar un paseo por el río?" },
        { "Kiswahili", "Habari za asubuhi! Hali ya hewa ni nzuri sana leo, twende matembezi." },
        { "Swedish", "God morgon! Vädret är väldigt fint i dag, ska vi gå en promenad längs ån?" },
        { "Thai", "สวัสดีตอนเช้า! วันนี้อากาศดีมาก ไปเดินเล่นกันเถอะ" },
        { "Turkish", "Günaydın! Bugün hava çok güzel, hadi yürüyüşe çıkalım." },
        { "Ukrainian", "Доброго ранку! Сьогодні чудова погода, ходімо гуляти до її саду — є час." },
        { "Vietnamese", "Chào buổi sáng! Hôm nay thời tiết rất đẹp, chúng ta đi dạo nhé." },
        { "Welsh", "Bore da! Mae'r tywydd yn braf iawn heddiw, gadewch i ni fynd am dro i'r ŵyl." },
        { "Yiddish", "גוט מאָרגן! דאָס װעטער איז זײער שײן הײַנט." },
    };
    return sentences;
}

// A bubble as the central component makes it: real settings in a temporary folder, the
// program's look and its skin, and the owner's bubbleVisible flag.
class BubbleOnScreen : public ::testing::Test
{
protected:
    test::CurrentMappingsReset mappingsReset;
    test::TemporaryFolder folder;
    test::InMemoryTranslations resources;
    std::unique_ptr<SettingsStore> settings;
    OldSchoolLookAndFeel look;
    ResourceImage skin { true, false, false };
    // Written by the bubble's visibility callback. It mirrors the flag that the central component
    // keeps, and visibilityReports counts every call.
    bool bubbleVisible = false;
    int visibilityReports = 0;
    // Declared last, so the bubble is destroyed before the settings, the look and the skin even if
    // TearDown is never reached.
    std::unique_ptr<TranslationBubbleComponent> bubble;

    void SetUp() override
    {
        // GTEST_SKIP in SetUp skips the test body too, so every test here needs a display.
        if (!test::displayAvailable())
            GTEST_SKIP() << "no display to show windows on";
        test::tolerateWindowSystemErrors();

        resources.files[englishTranslationResourceId] = test::englishMiniTranslation();
        settings = std::make_unique<SettingsStore>(folder.folder(), resources.reader());
        // The values are written to the file before loadSettings, so the loaded state starts with
        // an English interface and a German target.
        settings->file().setValue(SettingsKeys::uiLanguage, "English");
        settings->file().setValue(SettingsKeys::targetLanguageKey, "de");
        settings->loadSettings();
        // The look becomes the default before the bubble is created, so the bubble and its
        // children draw with it from the start.
        juce::LookAndFeel::setDefaultLookAndFeel(&look);
        // If the skin resource does not load, the fatal assertion ends SetUp before makeBubble,
        // and no bubble is built.
        ASSERT_TRUE(loadResource(skin, 134, "PNG"));
        makeBubble();
    }

    void TearDown() override
    {
        // The bubble goes first, while the settings it was built from and the default look it
        // draws with still exist. After that, the global default no longer points at the fixture's
        // look, which is destroyed with the fixture.
        bubble.reset();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        settings.reset();
    }

    void makeBubble()
    {
        // The old bubble is destroyed, closing its window, before the new one is made. The
        // callback captures this fixture, so a bubble must not outlive it.
        bubble.reset();
        bubble = std::make_unique<TranslationBubbleComponent>(*settings, skin.image, [this](bool visible)
        {
            bubbleVisible = visible;
            ++visibilityReports;
        });
    }

    void setTarget(const juce::String& code)
    {
        // findCode gives a negative index for a code the catalog does not know, and the assertion
        // reports that code.
        settings->targetLanguage = settings->translationCatalog->findCode(code);
        ASSERT_GE(settings->targetLanguage, 0) << code;
    }

    // A mouse event on `component` at a point given in screen coordinates.
    static juce::MouseEvent mouseAt(juce::Component& component, juce::Point<int> screen, bool dragged)
    {
        // With nullptr as the source component, getLocalPoint converts from screen coordinates
        // into the component's own coordinates.
        const auto local = component.getLocalPoint(nullptr, screen).toFloat();
        // The component is both the event component and the originator. The event is a single
        // left-button click, and dragged marks it as a drag step.
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), local,
                                juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                                &component, juce::Time::getCurrentTime(), local, juce::Time::getCurrentTime(), 1,
                                dragged);
    }

    // Every run of the shown text in a typeface that has all of the run's characters.
    void expectNoMissingGlyphs(const juce::String& what)
    {
        // First check: each attribute range of the shown text is cut out and tested against the
        // typeface assigned to it, so a font fallback that misses a character shows up here.
        const auto& shown = bubble->getShownText();
        for (int i = 0; i < shown.getNumAttributes(); ++i)
        {
            const auto& attribute = shown.getAttribute(i);
            const auto run = shown.getText().substring(attribute.range.getStart(), attribute.range.getEnd());
            auto typeface = attribute.font.getTypefacePtr();
            ASSERT_NE(typeface, nullptr) << what;
            EXPECT_EQ(missingCharacters(*typeface, run), "") << what << ": \"" << run << "\" in "
                                                             << typeface->getName();
        }
        // What is drawn: shaped glyphs, none of them the font's missing-glyph box (glyph 0).
        const auto& layout = bubble->getTextLayout();
        for (int i = 0; i < layout.getNumLines(); ++i)
            for (auto* run : layout.getLine(i).runs)
            {
                if (run->glyphs.isEmpty())
                    continue;
                // Shaped runs must carry a GlyphIdTypeface, which means their glyph codes are font
                // glyph ids rather than characters. Empty runs are skipped because they draw
                // nothing.
                EXPECT_NE(dynamic_cast<GlyphIdTypeface*>(run->font.getTypefacePtr().get()), nullptr)
                    << what << ": line " << i << " is drawn unshaped in " << run->font.getTypefaceName();
                for (const auto& glyph : run->glyphs)
                    EXPECT_NE(glyph.glyphCode, 0) << what << ": line " << i << " has a missing glyph";
            }
        const auto& label = bubble->getDetectedLanguageLabel();
        // The label is checked only while it is shown, because a hidden label's text is never
        // drawn.
        if (label.isVisible())
        {
            EXPECT_EQ(missingCharacters(*label.getFont().getTypefacePtr(), label.getText()), "")
                << what << ": label " << label.getText() << " in " << label.getFont().getTypefaceName();
        }
    }
};
}

TEST_F(BubbleOnScreen, ShowsATranslationWithItsLabelAtTheExpectedSize)
{
    setTarget("de");
    // A detected language of "en" under a German target makes the label appear. Its expected text,
    // "Original in English", comes from the English interface translation.
    bubble->showTranslation(200, 200, "Guten Morgen! Das Wetter ist heute sehr sch\xc3\xb6n.", "en", true);

    EXPECT_TRUE(bubble->isVisible());
    EXPECT_TRUE(bubbleVisible);
    // Exactly one report, from the show; the bubble starts hidden.
    EXPECT_EQ(visibilityReports, 1);

    const auto& label = bubble->getDetectedLanguageLabel();
    ASSERT_TRUE(label.isVisible());
    EXPECT_EQ(label.getName(), "labelDetectedSourceLanguage");
    EXPECT_EQ(label.getText(), "Original in English");
    EXPECT_EQ(label.findColour(juce::Label::textColourId), juce::Colour(150, 96, 152));
    // Bold can come either from the font's flag or from a typeface whose style name includes Bold,
    // so both are accepted.
    EXPECT_TRUE(label.getFont().isBold() || label.getFont().getTypefacePtr()->getStyle().contains("Bold"));
    // The nominal 17, sized for the stand-in of Century Gothic.
    EXPECT_FLOAT_EQ(bubble->getTextFontHeight(), 17.0f);
    // The label is exactly as tall as its font's height, truncated to an int.
    EXPECT_EQ(label.getHeight(), (int) label.getFont().getHeight());
    // Centred at the bottom.
    EXPECT_NEAR(label.getBounds().getCentreX(), bubble->getWidth() / 2, 1);
    // The label's bottom sits 12 pixels above the bubble's bottom edge.
    EXPECT_EQ(label.getBottom(), bubble->getHeight() - 12);

    // The size follows from the laid-out text: content + frame, rounded up to even.
    const auto& layout = bubble->getTextLayout();
    ASSERT_GT(layout.getNumLines(), 0);
    const int labelWidth = label.getWidth();
    // The expected size is recomputed with the same helpers the bubble uses: the layout size, a
    // minimum width that leaves room for the label, 37 (the logo button's height), and the label's
    // area.
    const auto content = contentSizeFor(layout.getWidth(), layout.getHeight(), minimumContentWidthFor(labelWidth),
                                        37, labelAreaFor(true, label.getHeight()));
    // A show at (200, 200) puts the top-left at (209, 221), an offset of (+9, +21) from the given
    // point.
    EXPECT_EQ(bubble->getBounds(), juce::Rectangle<int>(209, 221, 0, 0).withSize(bubbleSizeFor(content).x,
                                                                                  bubbleSizeFor(content).y));
    // The bubble is at least the label width plus 46 pixels wide, and both sides are even.
    EXPECT_GE(bubble->getWidth(), labelWidth + 16 + 30);
    EXPECT_EQ(bubble->getWidth() % 2, 0);
    EXPECT_EQ(bubble->getHeight() % 2, 0);
    int contentWidth = 0, contentHeight = 0;
    bubble->getContentSize(contentWidth, contentHeight);
    EXPECT_EQ(juce::Point<int>(contentWidth, contentHeight), content);

    // Logo at the top left, close button at the top right.
    EXPECT_EQ(bubble->getLogoButton().getBounds(), juce::Rectangle<int>(6, 6, 156, 37));
    // The close button is pinned 32 pixels in from the right edge, so it moves with the width; the
    // logo is fixed at the top left.
    EXPECT_EQ(bubble->getCloseButton().getBounds(), juce::Rectangle<int>(bubble->getWidth() - 32, 6, 26, 25));

    // The text is black and left-aligned for a left-to-right target.
    EXPECT_EQ(bubble->getShownText().getJustification(), juce::Justification::centredLeft);
    EXPECT_EQ(bubble->getShownText().getAttribute(0).colour, juce::Colours::black);
    expectNoMissingGlyphs("German");
}

TEST_F(BubbleOnScreen, WithoutADetectedLanguageThereIsNoLabel)
{
    setTarget("de");
    // An empty text and an empty detected language give the smallest bubble, 230 by 84.
    bubble->showTranslation(200, 200, "", "", true);
    EXPECT_FALSE(bubble->getDetectedLanguageLabel().isVisible());
    EXPECT_EQ(bubble->getBounds(), juce::Rectangle<int>(209, 221, 230, 84)) << "an empty text: the minimum size";

    // An unknown detected code neither shows a label nor keeps a detected language.
    bubble->showTranslation(200, 200, "Hallo", "xx", true);
    EXPECT_FALSE(bubble->getDetectedLanguageLabel().isVisible()) << "a code the catalog does not know";
    EXPECT_EQ(bubble->getDetectedLanguage(), "");
}

TEST_F(BubbleOnScreen, WithoutItsSkinItIsAPlainRectangle)
{
    // Built with no skin image and no callback, so the outline falls back to the full local bounds
    // and no visibility reports are made.
    bubble = std::make_unique<TranslationBubbleComponent>(*settings, juce::Image(), nullptr);
    setTarget("de");
    bubble->showTranslation(200, 200, "Hallo", "", true);
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_EQ(bubble->getWindowOutline().getBounds(), bubble->getLocalBounds());
}

TEST_F(BubbleOnScreen, ItsCornersLetClicksThrough)
{
    setTarget("de");
    // A long sentence makes the bubble wider than its minimum, so the corner points are tested on
    // a bubble that has grown.
    bubble->showTranslation(300, 300, "Ein Satz, der die Blase etwas breiter macht als ihre kleinste Breite.", "en",
                            true);
    const int w = bubble->getWidth(), h = bubble->getHeight();
    // (3, 3) lies inside the rounded top-left corner, so it is cut away too. (w / 2, 2) is near
    // the top edge but away from any corner, so it belongs to the shape.
    const juce::Point<int> corners[] = { { 0, 0 }, { w - 1, 0 }, { 0, h - 1 }, { w - 1, h - 1 }, { 3, 3 } };
    const juce::Point<int> inside[] = { { w / 2, h / 2 }, { 20, 20 }, { w - 20, h - 20 }, { w / 2, 2 } };

    const auto& outline = bubble->getWindowOutline();
    for (auto p : corners)
        EXPECT_FALSE(outline.containsPoint(p)) << p.toString();
    for (auto p : inside)
        EXPECT_TRUE(outline.containsPoint(p)) << p.toString();

    // And the window system holds the same shape.
    for (auto p : corners)
    {
        // windowShapeContains gives no value when the window system's shape cannot be read. The
        // assertion stops the test in that case instead of judging the shape.
        const auto taken = test::windowShapeContains(*bubble, p);
        ASSERT_TRUE(taken.has_value());
        EXPECT_FALSE(*taken) << "corner " << p.toString();
    }
    for (auto p : inside)
    {
        const auto taken = test::windowShapeContains(*bubble, p);
        ASSERT_TRUE(taken.has_value());
        EXPECT_TRUE(*taken) << p.toString();
    }
}

TEST_F(BubbleOnScreen, EscapeAndTheCloseButtonCloseItAndTheNextTranslationShowsItAgain)
{
    setTarget("de");
    bubble->showTranslation(200, 200, "Hallo", "en", true);
    ASSERT_TRUE(bubble->isVisible());
    auto* peer = bubble->getPeer();
    ASSERT_NE(peer, nullptr);

    // Keys go through the peer as the window system would deliver them. The return value tells
    // whether the bubble consumed the key.
    EXPECT_FALSE(peer->handleKeyPress(juce::KeyPress('a'))) << "other keys are not consumed";
    EXPECT_TRUE(bubble->isVisible());

    EXPECT_TRUE(peer->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(bubble->isVisible());
    EXPECT_FALSE(bubbleVisible);

    bubble->showTranslation(200, 200, "Hallo", "en", true);
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_TRUE(bubbleVisible);

    bubble->getCloseButton().triggerClick();
    // triggerClick posts its click as a message, so the dispatch loop must run before the close
    // takes effect.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_FALSE(bubble->isVisible());
    EXPECT_FALSE(bubbleVisible);
    // Four reports in all: show, Escape, show again, close button.
    EXPECT_EQ(visibilityReports, 4);
}

TEST_F(BubbleOnScreen, DraggingByTheLogoWritesThePositionAtEveryStep)
{
    setTarget("de");
    bubble->showTranslation(200, 200, "Hallo", "", true);
    ASSERT_EQ(bubble->getPosition(), juce::Point<int>(209, 221));

    auto& logo = bubble->getLogoButton();
    const auto start = logo.localPointToGlobal(juce::Point<int>(40, 20));
    // The press and drags are given in the logo's coordinates but handed to the bubble, the same
    // way a drag that starts on the logo reaches it.
    bubble->mouseDown(mouseAt(logo, start, false));
    EXPECT_EQ(bubble->getMouseCursor(), juce::MouseCursor(juce::MouseCursor::DraggingHandCursor));

    bubble->mouseDrag(mouseAt(logo, start + juce::Point<int>(100, 50), true));
    // The position follows the pointer's total movement from the press: (209, 221) + (100, 50) =
    // (309, 271). Each step writes the new position to the settings file.
    EXPECT_EQ(bubble->getPosition(), juce::Point<int>(309, 271));
    EXPECT_EQ(settings->file().getIntValue("Internal_PopUpX", -1), 309);
    EXPECT_EQ(settings->file().getIntValue("Internal_PopUpY", -1), 271);

    // The logo moved with the bubble: the next step starts from where the pointer is now.
    bubble->mouseDrag(mouseAt(logo, start + juce::Point<int>(291, 79), true));
    EXPECT_EQ(bubble->getPosition(), juce::Point<int>(500, 300));
    EXPECT_EQ(settings->file().getIntValue("Internal_PopUpX", -1), 500);
    EXPECT_EQ(settings->file().getIntValue("Internal_PopUpY", -1), 300);
    bubble->mouseUp(mouseAt(logo, start + juce::Point<int>(291, 79), true));
    EXPECT_EQ(bubble->getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));

    // The next bubble opens from the saved top-left, wherever the pointer is.
    bubble->showTranslation(1000, 700, "Noch einmal", "", true);
    // The saved (500, 300) plus the usual (+9, +21) offset gives (509, 321), whatever point is
    // passed in.
    EXPECT_EQ(bubble->getPosition(), juce::Point<int>(509, 321));

    // A new bubble (the next start) reads the saved position from the settings.
    makeBubble();
    bubble->showTranslation(50, 50, "Noch einmal", "", true);
    EXPECT_EQ(bubble->getPosition(), juce::Point<int>(509, 321));

    // Dragging by the body works the same way.
    const auto body = bubble->localPointToGlobal(juce::Point<int>(bubble->getWidth() / 2, bubble->getHeight() - 10));
    bubble->mouseDown(mouseAt(*bubble, body, false));
    // Moving by (-9, -21) from (509, 321) brings the top-left back to (500, 300).
    bubble->mouseDrag(mouseAt(*bubble, body + juce::Point<int>(-9, -21), true));
    EXPECT_EQ(bubble->getPosition(), juce::Point<int>(500, 300));

    // Until the settings are loaded the saved position is not used.
    settings->bubblePositionFlag = 0;
    bubble->showTranslation(50, 50, "Noch einmal", "", true);
    EXPECT_EQ(bubble->getPosition(), juce::Point<int>(59, 71));
}

TEST_F(BubbleOnScreen, ScaleFactorsSizeTheTextAndWidenOnlyForEnlargements)
{
    setTarget("de");
    const juce::String longText = "Ein langer Satz, der gewiss mehr als eine Zeile braucht, wenn die Blase ihn zeigt, "
                                  "und noch ein zweiter Satz, damit es wirklich mehrere Zeilen werden.";
    struct Case
    {
        float scale, height;
        int layoutWidth;
    };
    float sizeForStandIn = 0.0f;
    // Each case gives the nominal height (17 × scale) and the widest layout allowed: 480 at 1.0
    // and 0.8, but 720 at 2.0, because only an enlargement widens the text area.
    for (const auto& c : { Case { 1.0f, 17.0f, 480 }, Case { 2.0f, 34.0f, 720 }, Case { 0.8f, 13.6f, 480 } })
    {
        settings->translationFontScaleFactor = c.scale;
        bubble->showTranslation(100, 100, longText, "", true);
        EXPECT_FLOAT_EQ(bubble->getTextFontHeight(), c.height) << c.scale;
        const auto shownHeight = bubble->getShownText().getAttribute(0).font.getHeight();
        // The ratio between the shown font's height and the nominal height is taken from the first
        // case. Every later case must keep it, so the shown height scales with the nominal one.
        if (sizeForStandIn == 0.0f)
            sizeForStandIn = shownHeight / c.height;
        EXPECT_NEAR(shownHeight, c.height * sizeForStandIn, 0.01f) << c.scale;
        EXPECT_LE(bubble->getTextLayout().getWidth(), (float) c.layoutWidth) << c.scale;
        // A lower bound of half the limit less 10 (230 for 480, 350 for 720) shows the long text
        // really fills its lines up to that limit.
        EXPECT_GT(bubble->getTextLayout().getWidth(), (float) c.layoutWidth / 2.0f - 10.0f) << c.scale;
    }

    // A scale of zero (a damaged settings file) still shows the text.
    settings->translationFontScaleFactor = 0.0f;
    bubble->showTranslation(100, 100, longText, "", true);
    // A zero scale gives the same 17 as a scale of 1.0, not an unreadable height of zero.
    EXPECT_FLOAT_EQ(bubble->getTextFontHeight(), 17.0f);
}

TEST_F(BubbleOnScreen, MessagesUseTheInterfaceFontAndRightToLeftTargetsAlignRight)
{
    setTarget("ja");
    // The final false marks a message rather than a translation. Even with a Japanese target, it
    // is drawn in the typeface that FontResolver picks for the English interface.
    bubble->showTranslation(100, 100, "The service could not be reached.", "", false);
    EXPECT_EQ(bubble->getShownText().getAttribute(0).font.getTypefaceName(),
              FontResolver::instance().typefaceFor("Century Gothic", "English", false)->getName());

    setTarget("iw");
    bubble->showTranslation(100, 100, utf8("שלום"), "", true);
    EXPECT_EQ(bubble->getShownText().getJustification(), juce::Justification::centredRight);
    // A Hebrew target sets the text right-aligned, while the nominal height stays at 17.
    EXPECT_FLOAT_EQ(bubble->getTextFontHeight(), 17.0f) << "Times New Roman under an English interface";

    setTarget("hi");
    settings->translationFontScaleFactor = 1.5f;
    bubble->showTranslation(100, 100, utf8("नमस्ते"), "", true);
    // 33 is not 17 × 1.5 = 25.5, so a Hindi target has its own base height before the scale is
    // applied.
    EXPECT_FLOAT_EQ(bubble->getTextFontHeight(), 33.0f) << "mangal at 1.5";
}

TEST_F(BubbleOnScreen, TheLanguageTheResultIsInDecidesItsDirection)
{
    test::SystemFribidi fribidi;
    // toVisualOrder and reorderSentencesForDisplay below need the library, so the test stops if it
    // is missing.
    ASSERT_TRUE(fribidi.loaded());
    const int english = settings->translationCatalog->findCode("en");
    const int hebrew = settings->translationCatalog->findCode("iw");
    settings->sourceLanguage = english;
    setTarget("iw");

    // Hebrew selected: swapped, the result is English in logical order and wraps as such.
    bubble->showTranslation(100, 100, "Hello world. How are you?", "", true, english);
    EXPECT_EQ(bubble->getShownText().getText(), "Hello world. How are you?");
    EXPECT_EQ(bubble->getShownText().getJustification(), juce::Justification::centredLeft);
    const auto& layout = bubble->getTextLayout();
    ASSERT_EQ(layout.getNumLines(), 1);
    // One line covering the whole 25-character string, in logical order.
    EXPECT_EQ(layout.getLine(0).stringRange, juce::Range<int>(0, 25));

    // An English selection: the Hebrew result comes in visual order, every sentence on a
    // line of its own, cut from the right.
    const auto hebrewText = reorderSentencesForDisplay(toVisualOrder(utf8("שלום עולם. מה שלומך?")));
    ASSERT_TRUE(hebrewText.isNotEmpty());
    bubble->showTranslation(100, 100, hebrewText, "", true, hebrew);
    EXPECT_EQ(bubble->getShownText().getJustification(), juce::Justification::centredRight);
    EXPECT_EQ(bubble->getTextLayout().getNumLines(), 2);
    EXPECT_EQ(bubble->getShownText().getText().removeCharacters(" \n"), hebrewText.removeCharacters(" \n"));

    // And the other way round: an English target whose result is Hebrew after a swap.
    settings->sourceLanguage = hebrew;
    setTarget("en");
    bubble->showTranslation(100, 100, hebrewText, "", true, hebrew);
    // Direction follows the result's language, not the target: an English target with a Hebrew
    // result still aligns right.
    EXPECT_EQ(bubble->getShownText().getJustification(), juce::Justification::centredRight);
    EXPECT_EQ(bubble->getTextLayout().getNumLines(), 2);
}

TEST_F(BubbleOnScreen, PaintingLeavesTheInterfaceFontFactorOfTheInterfaceFont)
{
    // The look's text drawing follows the target language's font while the bubble draws its
    // text, and the interface language's font afterwards.
    struct RecordingLook : OldSchoolLookAndFeel
    {
        std::vector<float> factorsAtLabels;
        void drawLabel(juce::Graphics& g, juce::Label& label) override
        {
            // Records the factor that is in force each time a label is drawn during painting.
            factorsAtLabels.push_back(interfaceFontFactor);
            OldSchoolLookAndFeel::drawLabel(g, label);
        }
    } recording;
    bubble->setLookAndFeel(&recording);
    setTarget("hi"); // mangal: 0.85
    bubble->showTranslation(100, 100, utf8("नमस्ते"), "en", true);
    // Set to a wrong value after the show, so the check after painting proves that painting itself
    // sets the factor.
    recording.interfaceFontFactor = 0.5f;

    juce::Image canvas(juce::Image::ARGB, bubble->getWidth(), bubble->getHeight(), true);
    juce::Graphics g(canvas);
    bubble->paintEntireComponent(g, false);
    // After a full paint the factor is back at 1.0, the value for the interface font, even though
    // the Hindi text was drawn in between.
    EXPECT_FLOAT_EQ(recording.interfaceFontFactor, 1.0f);
    ASSERT_FALSE(recording.factorsAtLabels.empty());
    EXPECT_FLOAT_EQ(recording.factorsAtLabels.back(), 1.0f) << "the label is drawn after the text";
    bubble->setLookAndFeel(nullptr);
}

TEST_F(BubbleOnScreen, EveryLanguageIsDrawnWithoutMissingGlyphs)
{
    test::SystemFribidi fribidi;
    ASSERT_TRUE(fribidi.loaded());
    ASSERT_EQ((int) sampleSentences().size(), languageRowCount());

    for (int i = 0; i < languageRowCount(); ++i)
    {
        const auto& row = languageTable()[i];
        const auto found = sampleSentences().find(row.englishName());
        ASSERT_NE(found, sampleSentences().end()) << row.englishName();
        setTarget(row.serviceCode());

        auto text = utf8(found->second);
        const bool rightToLeft = isRightToLeftLanguageName(row.englishName());
        // As the workflow hands it over: in visual order, sentences in reading order.
        if (rightToLeft)
            text = reorderSentencesForDisplay(toVisualOrder(text));
        ASSERT_TRUE(text.isNotEmpty()) << row.englishName();

        // A bubble of its own for each language: Wine without a window manager takes two
        // seconds to hide a shown window, but closes one at once.
        makeBubble();
        // A detected language of "de" shows the label, so its text is checked for missing glyphs
        // as well.
        bubble->showTranslation(300, 300, text, "de", true);
        ASSERT_TRUE(bubble->isVisible());
        // Right-to-left lines are cut at spaces; nothing else changes.
        EXPECT_EQ(bubble->getShownText().getText().removeCharacters(" \n"), text.removeCharacters(" \n"))
            << row.englishName();
        EXPECT_EQ(bubble->getShownText().getJustification(),
                  rightToLeft ? juce::Justification::centredRight : juce::Justification::centredLeft)
            << row.englishName();
        expectNoMissingGlyphs(row.englishName());
    }
}

// For looking at the bubble: shows a left-to-right and then a right-to-left bubble for
// POLYGLADE_SHOW_MS milliseconds each (default 3000), for a screenshot taken meanwhile
// (`import -window root` on the test display). Run with --gtest_also_run_disabled_tests.
TEST_F(BubbleOnScreen, DISABLED_HoldsBubblesForAScreenshot)
{
    // The hold time comes from an environment variable, with 3000 as the default; text that is not
    // a number gives 0 and no hold.
    const int hold = juce::SystemStats::getEnvironmentVariable("POLYGLADE_SHOW_MS", "3000").getIntValue();
    auto pump = [](int milliseconds)
    {
        // The dispatch loop runs in 20 ms slices until the deadline, so the windows are painted
        // and stay responsive while the screenshot is taken.
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (juce::Time::getMillisecondCounter() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    };

    setTarget("de");
    bubble->showTranslation(400, 300,
                            utf8("Guten Morgen! Das Wetter ist heute sehr schön, und wir gehen am Fluss "
                                 "entlang spazieren, bevor es am Nachmittag zu regnen beginnt."),
                            "en", true);
    std::cout << "shown ltr " << bubble->getBounds().toString() << std::endl;
    pump(hold);

    test::SystemFribidi fribidi;
    ASSERT_TRUE(fribidi.loaded());
    setTarget("ar");
    // The second bubble replaces the first, so only the Arabic bubble is on screen during the
    // second hold.
    makeBubble();
    const auto arabic = utf8("صباح الخير! الطقس جميل جدا اليوم، وسنمشي على طول النهر قبل أن تبدأ الأمطار "
                             "في فترة ما بعد الظهر. هل تأتي معنا؟");
    bubble->showTranslation(400, 300, reorderSentencesForDisplay(toVisualOrder(arabic)), "en", true);
    std::cout << "shown rtl " << bubble->getBounds().toString() << std::endl;
    pump(hold);
}

// For looking at shaped text: writes the bubble, as painted, for a language of each script to
// PNG files in the folder POLYGLADE_SCREENS_DIR names. Run with --gtest_also_run_disabled_tests.
TEST_F(BubbleOnScreen, DISABLED_WritesBubblePicturesForEachScript)
{
    const auto folder = juce::File(juce::SystemStats::getEnvironmentVariable("POLYGLADE_SCREENS_DIR", ""));
    // An unset variable names no folder and fails here, before anything is drawn.
    ASSERT_TRUE(folder.isDirectory()) << "POLYGLADE_SCREENS_DIR names an existing folder";
    test::SystemFribidi fribidi;
    ASSERT_TRUE(fribidi.loaded());
    const std::pair<const char*, const char*> languages[] = { { "Hindi", "hi" },    { "Thai", "th" },
                                                              { "Arabic", "ar" },   { "Hebrew", "iw" },
                                                              { "Japanese", "ja" }, { "English", "en" } };
    for (const auto& [name, code] : languages)
    {
        setTarget(code);
        auto text = utf8(sampleSentences().at(name));
        if (isRightToLeftLanguageName(name))
            text = reorderSentencesForDisplay(toVisualOrder(text));
        makeBubble();
        // The detected language is never the target's own: "de" for the English target, "en" for
        // all the others.
        bubble->showTranslation(300, 300, text, code == juce::String("en") ? "de" : "en", true);
        juce::Image picture(juce::Image::ARGB, bubble->getWidth(), bubble->getHeight(), true);
        {
            // The Graphics lives in its own block, so it is destroyed before the picture is
            // written out.
            juce::Graphics g(picture);
            g.fillAll(juce::Colours::white);
            bubble->paintEntireComponent(g, false);
        }
        juce::PNGImageFormat png;
        const auto file = folder.getChildFile(juce::String("bubble-") + name + ".png");
        // A JUCE FileOutputStream appends to a file that already exists, so the old picture is
        // deleted first.
        file.deleteFile();
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(png.writeImageToStream(picture, out));
    }
}
