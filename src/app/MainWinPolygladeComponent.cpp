#include "app/MainWinPolygladeComponent.h"
#include "app/WindowShape.h"

namespace
{
juce::StringArray fribidiLibraryCandidates(const juce::File& folder)
{
#ifdef _WIN32
    // The program carries its own FriBidi and writes it out at every start.
    const auto file = folder.getChildFile("bidi.dll");
    polyglade::extractResource(191, "DLL", file);
    return { file.getFullPathName() };
#else
    juce::ignoreUnused(folder);
    return { "libfribidi.so.0" };
#endif
}

void writeOutNetworkLibrary(const juce::File& folder)
{
#ifdef _WIN32
    polyglade::extractResource(192, "DLL", folder.getChildFile("libcurl.dll"));
#else
    juce::ignoreUnused(folder); // the system's libcurl is used
#endif
}

void loadButtonPictures(ResourceImage (&pictures)[3], const int (&ids)[3])
{
    for (int i = 0; i < 3; ++i)
    {
        pictures[i].trimToOpaque = true;
        pictures[i].asDrawable = true;
        polyglade::loadResource(pictures[i], ids[i], "RCDATA");
    }
}

juce::Drawable* drawableOf(ResourceImage& picture)
{
    return picture.drawable.get();
}
}

MainWinPolygladeComponent::MainWinPolygladeComponent()
{
    const auto folder = polyglade::programFolder();
    polyglade::setVisualOrderSource(this);

    fribidiModule = polyglade::loadLibraryByRule(fribidiLibraryCandidates(folder));
    fribidi_log2vis = polyglade::bindFunctionAs<polyglade::FribidiLog2Vis>(fribidiModule, "fribidi_log2vis");

    writeOutNetworkLibrary(folder);

    settings = std::make_unique<polyglade::SettingsStore>(folder, [](int id)
    {
        const auto bytes = polyglade::resourceBytes(id, "TranslationFile");
        return juce::String::fromUTF8((const char*) bytes.getData(), (int) bytes.getSize());
    });
    settings->loadSettings();

    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    const auto typeface = settings->interfaceCatalog->interfaceFont();
    // The carried font stands in for "Century Gothic" (see OldSchoolLookAndFeel), so it
    // needs no registration with the system here.
    lookAndFeel.setInterfaceTypeface(typeface);
    lookAndFeel.interfaceFontHeight = polyglade::fontHeightFor(settings->interfaceLanguage, typeface, false, 1.0f);
    lookAndFeel.interfaceFontFactor = polyglade::interfaceFontFactorFor(typeface);
}

MainWinPolygladeComponent::~MainWinPolygladeComponent()
{
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    settings.reset();
    polyglade::setVisualOrderSource(nullptr);
    fribidi_log2vis = nullptr;
    polyglade::freeLibrary(fribidiModule);
}

void MainWinPolygladeComponent::assembleWindow()
{
    polyglade::loadResource(mainPicture, 101, "PNG");
    const int width = mainPicture.image.getWidth();
    const int height = mainPicture.image.getHeight();

    setSize(width, height);
    setTopLeftPosition(0, 0);
    centreWithSize(width, height);
    polyglade::applyWindowShape(*this, polyglade::opaqueOutline(mainPicture.image));

    auto* close = new juce::DrawableButton({}, juce::DrawableButton::ImageRaw);
    auto* minimise = new juce::DrawableButton({}, juce::DrawableButton::ImageRaw);
    closeButton = close;
    minimiseButton = minimise;
    addAndMakeVisible(close);
    addAndMakeVisible(minimise);

    loadButtonPictures(closePictures, { 105, 107, 106 });
    loadButtonPictures(minimisePictures, { 102, 104, 103 });
    // Index 0 normal, 1 pressed, 2 mouse over, in the order they were loaded.
    close->setImages(drawableOf(closePictures[0]), drawableOf(closePictures[2]), drawableOf(closePictures[1]));
    minimise->setImages(drawableOf(minimisePictures[0]), drawableOf(minimisePictures[2]), drawableOf(minimisePictures[1]));

    int w = 26, h = 25;
    if (auto* bounds = closePictures[0].drawableBounds.get())
        w = bounds->getWidth(), h = bounds->getHeight();
    close->setBounds(width - w - 16, 12, w, h);
    minimise->setBounds(close->getX() - w, 12, w, h);

    close->addListener(this);
    minimise->addListener(this);
    minimise->setTooltip(juce::translate("Minimieren in den Infobereich"));
    close->setTooltip(juce::translate(juce::String::fromUTF8("Schlie\xc3\x9f" "en")));
}

void MainWinPolygladeComponent::dismantleWindow()
{
    deleteAllChildren();
    closeButton = nullptr;
    minimiseButton = nullptr;
    mainPicture.free();
    for (auto& p : closePictures)
        p.free();
    for (auto& p : minimisePictures)
        p.free();
}

void MainWinPolygladeComponent::paint(juce::Graphics& g)
{
    if (mainPicture.image.isValid())
        g.drawImageAt(mainPicture.image, 0, 0);
}

void MainWinPolygladeComponent::buttonClicked(juce::Button* button)
{
    if (button == closeButton)
    {
        juce::JUCEApplication::getInstance()->systemRequestedQuit();
    }
    else if (button == minimiseButton)
    {
        setVisible(false);
    }
}
