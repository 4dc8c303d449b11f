/*
 * The main window and owner of the program's state. The constructor writes out or finds the
 * FriBidi and network libraries, loads the settings, sets the look and feel, and builds the tray
 * icon, the bubble and the capture objects, each after the objects it refers to; the destructor
 * tears them down in reverse. assembleWindow shapes the window from a picture and adds the two
 * buttons and the settings tabs, and dismantleWindow undoes that. Most other methods answer the
 * translation workflow and the capture by forwarding to the settings, the catalogs, the capture
 * sequence or the bubble, while restart and update go through a separate updater program.
 */
#include "app/MainWinPolygladeComponent.h"
#include "app/MonitorAreas.h"
#include "app/UpdateDialogsOnScreen.h"
#include "presentation/WindowShape.h"
#include "presentation/CarriedFont.h"
#include "settingswindow/CTabbedComponent.h"
#include "update/UpdateCheck.h"
#include "update/UpdaterLaunch.h"

namespace
{
// The result is the candidate list for loadLibraryByRule: on Windows the full path of the copy
// just written to the program folder, elsewhere a bare library name, which leaves the search to
// the system loader.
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

// The constructor runs this, so on Windows the file is in the program folder before the network
// library is later loaded from the program folder's candidates.
void writeOutNetworkLibrary(const juce::File& folder)
{
#ifdef _WIN32
    polyglade::extractResource(192, "DLL", folder.getChildFile("libcurl.dll"));
#else
    juce::ignoreUnused(folder); // the system's libcurl is used
#endif
}

// Each picture is trimmed to its opaque part and kept as a drawable; pictures[i] is loaded from
// ids[i], so the order of the ids decides which state each index holds.
void loadButtonPictures(ResourceImage (&pictures)[3], const int (&ids)[3])
{
    for (int i = 0; i < 3; ++i)
    {
        pictures[i].trimToOpaque = true;
        pictures[i].asDrawable = true;
        polyglade::loadResource(pictures[i], ids[i], "RCDATA");
    }
}

// Hands out the drawable without taking it over; the ResourceImage keeps ownership.
juce::Drawable* drawableOf(ResourceImage& picture)
{
    return picture.drawable.get();
}
}

MainWinPolygladeComponent::MainWinPolygladeComponent()
{
    const auto folder = polyglade::programFolder();
    // Registered before FriBidi is loaded, so until the binding below is done the source answers
    // with a null function.
    polyglade::setVisualOrderSource(this);

    fribidiModule = polyglade::loadLibraryByRule(fribidiLibraryCandidates(folder));
    fribidi_log2vis = polyglade::bindFunctionAs<polyglade::FribidiLog2Vis>(fribidiModule, "fribidi_log2vis");

    writeOutNetworkLibrary(folder);

    // Translation files are decoded from resources by id through the lambda; the store keeps it
    // for later loads.
    settings = std::make_unique<polyglade::SettingsStore>(folder, [](int id)
    {
        // Read like an answer: a stray byte becomes U+FFFD instead of a character JUCE
        // would spell differently each time it writes the text out.
        const auto bytes = polyglade::resourceBytes(id, "TranslationFile");
        return polyglade::decodeUtf8Body((const char*) bytes.getData(), bytes.getSize());
    });
    // Settings must be loaded before the look and feel below, which reads the interface catalog
    // and language from them.
    settings->loadSettings();

    // The default points at a member, so both the destructor and the application's shutdown clear
    // it before the member is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    const auto typeface = settings->interfaceCatalog->interfaceFont();
    // The carried font stands in for "Century Gothic" where that is not installed; it is
    // registered here, once, for the life of the process.
    polyglade::CarriedFont::typeface();
    lookAndFeel.interfaceLanguage = settings->interfaceLanguage;
    lookAndFeel.setInterfaceTypeface(typeface);
    lookAndFeel.interfaceFontHeight = polyglade::fontHeightFor(settings->interfaceLanguage, typeface, false, 1.0f);
    lookAndFeel.interfaceFontFactor = polyglade::interfaceFontFactorFor(typeface);

    trayIcon = std::make_unique<TaskbarComponent>(*this);
    polyglade::loadResource(bubblePicture, 134, "PNG");
    // The bubble reports its visibility here; Escape is wanted while the bubble or the main window
    // is shown. captureBackend is created further down, so the null check covers a report made
    // before then.
    bubble = std::make_unique<TranslationBubbleComponent>(*settings, bubblePicture.image,
                                                          [this](bool visible)
                                                          {
                                                              bubbleShown = visible;
                                                              if (captureBackend != nullptr)
                                                                  captureBackend->escapeWanted(visible || isVisible());
                                                          },
                                                          // JUCE's work area covers the panels on X11.
                                                          polyglade::desktopMonitorAreas);
    trayArrow = std::make_unique<TrayArrow>();

    // Creation order matters: the rules take the backend, and the sequence takes the backend,
    // state, rules and both timers. The timers' callbacks dereference captureSequence, which is
    // only set at the last step.
    captureBackend = polyglade::createCaptureBackend();
    keyboardRules = std::make_unique<polyglade::KeyboardRules>(*captureBackend, captureState);
    detectionTimer = std::make_unique<CTimerOneShot>([this] { captureSequence->detectionTimerFired(); });
    cursorTimer = std::make_unique<CTimerOneShotSecond>([this] { captureSequence->cursorTimerFired(); });
    captureSequence = std::make_unique<polyglade::CaptureSequence>(*captureBackend, *this, captureState, *keyboardRules,
                                                                   *detectionTimer, *cursorTimer);
}

MainWinPolygladeComponent::~MainWinPolygladeComponent()
{
    // Capture is removed first, so the watchdog and the hooks stop before the objects they use are
    // reset in reverse order of creation.
    removeCapture();
    captureSequence.reset();
    cursorTimer.reset();
    detectionTimer.reset();
    keyboardRules.reset();
    captureBackend.reset();
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    trayArrow.reset();
    trayIcon.reset();
    bubble.reset();
    bubblePicture.free();
    settings.reset();
    polyglade::setVisualOrderSource(nullptr);
    // The function pointer is cleared before its module is freed, so no caller can reach code from
    // an unloaded library.
    fribidi_log2vis = nullptr;
    polyglade::freeLibrary(fribidiModule);
}

void MainWinPolygladeComponent::assembleWindow()
{
    // The main picture sets the window's size; every position below is derived from its width and
    // height.
    polyglade::loadResource(mainPicture, 101, "PNG");
    const int width = mainPicture.image.getWidth();
    const int height = mainPicture.image.getHeight();

    setSize(width, height);
    setTopLeftPosition(0, 0);
    centreWithSize(width, height);
    // Shaping needs the window's peer, which is why this runs only once the component is on the
    // desktop.
    polyglade::applyWindowShape(*this, polyglade::opaqueOutline(mainPicture.image));

    // Both buttons become children and are deleted by deleteAllChildren in dismantleWindow; the
    // member pointers only identify them in buttonClicked.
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

    // Both buttons use the normal close picture's size, or 26 by 25 without it. For a 500-wide
    // picture the close button sits at x 458, with a 16 px right margin, and the minimise button
    // sits at x 432, directly to its left.
    int w = 26, h = 25;
    if (auto* bounds = closePictures[0].drawableBounds.get())
        w = bounds->getWidth(), h = bounds->getHeight();
    close->setBounds(width - w - 16, 12, w, h);
    minimise->setBounds(close->getX() - w, 12, w, h);

    close->addListener(this);
    minimise->addListener(this);
    minimise->setTooltip(juce::translate("Minimieren in den Infobereich"));
    // The non-ASCII character is written as UTF-8 bytes and read with fromUTF8, so the key given
    // to translate does not depend on the source file's encoding.
    close->setTooltip(juce::translate(juce::String::fromUTF8("Schlie\xc3\x9f" "en")));

    // Settings window: the tabs fill the middle of the picture.
    settingsTabs = new CTabbedComponent(*this, width - 88, height - 290,
                                        settings->interfaceCatalog->isInterfaceRightToLeft()
                                            ? CTabbedComponent::TabsAtTopRightToLeft
                                            : (int) juce::TabbedButtonBar::TabsAtTop);
    // A 44 px margin on each side and 245 px above; for a 600-high picture the tabs are 310 high
    // and end 45 px above the bottom edge.
    settingsTabs->setBounds(44, 245, width - 88, height - 290);
    addAndMakeVisible(settingsTabs);
}

void MainWinPolygladeComponent::dismantleWindow()
{
    // The pointers are cleared after the children are deleted, so buttonClicked and
    // minimiseOrRestart never compare or use freed objects; the pictures are freed only once
    // nothing draws them.
    deleteAllChildren();
    settingsTabs = nullptr;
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
    // After dismantleWindow the picture is freed, so it is checked before it is drawn.
    if (mainPicture.image.isValid())
        g.drawImageAt(mainPicture.image, 0, 0);
}

void MainWinPolygladeComponent::buttonClicked(juce::Button* button)
{
    if (button == closeButton)
    {
        // Quitting goes through systemRequestedQuit, so the application's full shutdown runs.
        if (auto* app = juce::JUCEApplication::getInstance())
            app->systemRequestedQuit();
    }
    else if (button == minimiseButton)
    {
        minimiseOrRestart();
    }
}

// ---- Settings window ----

void MainWinPolygladeComponent::minimiseOrRestart()
{
    // After a language change the process quits whether or not the updater started.
    if (settings->interfaceLanguageChanged)
    {
        restartThroughUpdater();
        if (auto* app = juce::JUCEApplication::getInstance())
            app->systemRequestedQuit();
        return;
    }
    // The tabs exist only between assembleWindow and dismantleWindow.
    if (settingsTabs != nullptr)
        settingsTabs->setApplyButtonsEnabled(false);
    setVisible(false);
}

void MainWinPolygladeComponent::flashTrayArrow()
{
    if (trayArrow != nullptr)
        trayArrow->flashTrayArrow();
}

// ---- end settings window ----

// ---- What the translation workflow needs of the program ----

int MainWinPolygladeComponent::sourceIndex() const { return settings->sourceLanguage; }
int MainWinPolygladeComponent::targetIndex() const { return settings->targetLanguage; }
juce::String MainWinPolygladeComponent::codeAt(int position) const { return settings->translationCatalog->codeAt(position); }
int MainWinPolygladeComponent::automaticIndex() const { return settings->translationCatalog->automaticIndex(); }
int MainWinPolygladeComponent::findCode(const juce::String& code) const { return settings->translationCatalog->findCode(code); }

bool MainWinPolygladeComponent::isRightToLeftAt(int position) const
{
    const auto& catalog = *settings->translationCatalog;
    // A negative or too large position gives false instead of reading past the catalog.
    return position >= 0 && position < catalog.getNumEntries()
        && polyglade::isRightToLeftLanguageName(catalog.getEntry(position)->englishName);
}

bool MainWinPolygladeComponent::copyTranslatedTextToClipboard() const { return settings->copyTranslatedTextToClipboard; }
bool MainWinPolygladeComponent::substituteSelectedTextWithTranslation() const { return settings->substituteSelectedTextWithTranslation; }
bool MainWinPolygladeComponent::useGoogleDictionary() const { return settings->useGoogleDictionary; }

polyglade::ServiceLocations MainWinPolygladeComponent::serviceLocations() const
{
    // Brace initialisation fills the fields in declaration order, so this order must follow
    // ServiceLocations.
    return { settings->translationServiceHost, settings->dictionaryServiceHost, settings->serviceKey,
             settings->homePageAddress, settings->dictionaryServiceKey };
}

void MainWinPolygladeComponent::restoreClipboardText()
{
    // These forwards rely on captureSequence, which exists from the end of the constructor until
    // the destructor resets it.
    captureSequence->restoreUserClipboard();
}

void MainWinPolygladeComponent::setClipboardText(const juce::String& text)
{
    captureSequence->putTranslationOnClipboard(text);
}

void MainWinPolygladeComponent::sendPasteKeys()
{
    captureSequence->sendPasteKeys();
}

void MainWinPolygladeComponent::removeBusyCursor()
{
    captureSequence->removeBusyCursor();
}

juce::Point<int> MainWinPolygladeComponent::mousePosition() const
{
    return juce::Desktop::getMousePosition();
}

void MainWinPolygladeComponent::showTranslation(int x, int y, const juce::String& text, const juce::String& detectedCode,
                                                bool success, int resultLanguage)
{
    if (bubble != nullptr)
        bubble->showTranslation(x, y, text, detectedCode, success, resultLanguage);
}

juce::String MainWinPolygladeComponent::toVisualOrder(const juce::String& logicalText)
{
    return polyglade::toVisualOrder(logicalText);
}

juce::String MainWinPolygladeComponent::reorderSentencesForDisplay(const juce::String& visualText)
{
    return polyglade::reorderSentencesForDisplay(visualText);
}

// ---- Self-update and restart ----

namespace
{
juce::File runningExecutable()
{
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile);
}

#ifndef _WIN32
// On Linux the updater is installed beside the program rather than carried inside it.
juce::File updaterBesideExecutable()
{
    return runningExecutable().getSiblingFile("polyglade-updater");
}
#endif
}

bool MainWinPolygladeComponent::launchUpdater(const juce::File& updater, const juce::String& programName)
{
    const auto folder = polyglade::programFolder();
#ifdef _WIN32
    // On Windows the updater is given the hook library's path, presumably so it can handle that
    // file too; elsewhere the path is left empty.
    const juce::String hookLibrary = folder.getChildFile("P_HOOK_MSG.dll").getFullPathName();
#else
    const juce::String hookLibrary; // no hook library on X11
#endif
    return polyglade::launchUpdater(updater, programName, folder, runningExecutable(), hookLibrary,
                                    settings->interfaceLanguageChanged);
}

bool MainWinPolygladeComponent::restartThroughUpdater()
{
    // A new copy cannot simply be started here: it would meet this process's
    // single-instance lock and end. The updater waits for this process to end first.
#ifdef _WIN32
    const auto updater = polyglade::restartUpdater(polyglade::programFolder(), [](const juce::File& file)
                                                   { polyglade::extractResource(132, "EXE", file); });
#else
    const auto updater = updaterBesideExecutable();
#endif
    // The updater is launched only if its file exists; otherwise the result is false without an
    // attempt.
    return updater.existsAsFile() && launchUpdater(updater, "Polyglade");
}

int MainWinPolygladeComponent::checkForUpdate()
{
    // The setup holds the address of this local dialogs object, which is valid only for the
    // duration of this call.
    UpdateDialogsOnScreen dialogs;
    polyglade::UpdateSetup setup;
    setup.curl = curl.get();
    setup.updateServerHost = settings->updateServerHost;
    setup.referer = settings->homePageAddress;
    setup.programVersion = POLYGLADE_VERSION_STRING;
    setup.programFolder = polyglade::programFolder();
    setup.settings = &settings->file();
    setup.timeoutDetection = &settings->timeoutDetection;
    // Tells the check whether the running executable can be replaced in place.
    setup.canReplaceProgram = polyglade::detail::canReplaceExecutable(runningExecutable());
    setup.prepareUpdater = []
    {
#ifdef _WIN32
        // Written at every update, so that the updater always matches this program.
        const auto updater = polyglade::programFolder().getChildFile("update.exe");
        polyglade::extractResource(132, "EXE", updater);
        return updater;
#else
        return updaterBesideExecutable();
#endif
    };
    setup.launchUpdater = [this](const juce::File& updater, const juce::String& programName)
    { return launchUpdater(updater, programName); };
    setup.dialogs = &dialogs;
    return polyglade::checkForUpdate(setup);
}

// ---- Selection capture ----

int MainWinPolygladeComponent::installCapture()
{
    // The rules start from a reset with the left Windows key as hotkey; the application then calls
    // setHotkeyFromIndex to put the configured one in force.
    keyboardRules->reset();
    keyboardRules->hotkeyCode = polyglade::vk::leftWindows;
    polyglade::CaptureBackend::Callbacks callbacks;
    callbacks.bubbleVisible = [this] { return bubbleShown; };
    callbacks.restartProgram = [this]
    {
        // From the watchdog's thread: the restart is started here, the quit is left to
        // the message thread like every other.
        restartThroughUpdater();
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    };
    // When installing fails, no watchdog is started and the program goes on without capture.
    if (!captureBackend->install(*this, *keyboardRules, *captureSequence, captureState, std::move(callbacks)))
        return -1;

    watchdog = std::make_unique<CCheckHookThread>(*captureBackend);
    watchdog->startThread(juce::Thread::Priority::normal);
    return 0;
}

void MainWinPolygladeComponent::removeCapture()
{
    // The watchdog goes first, so it stops checking the hooks before they are taken down.
    watchdog.reset();
    if (captureSequence != nullptr)
        captureSequence->shutdown();
    if (captureBackend != nullptr)
        captureBackend->remove();
}

void MainWinPolygladeComponent::setHotkeyFromIndex(int hotkeyIndex)
{
    // The rules are reset before the new code is set, and the backend is told at once so the
    // change takes effect immediately.
    keyboardRules->reset();
    keyboardRules->hotkeyCode = polyglade::KeyboardRules::hotkeyCodeForIndex(hotkeyIndex);
    captureBackend->hotkeyChanged(keyboardRules->hotkeyCode);
}

int MainWinPolygladeComponent::detectionTimeout() const
{
    return settings->timeoutDetection;
}

bool MainWinPolygladeComponent::startTranslation(const juce::String& text, polyglade::WindowId window)
{
    // Both are stored before the workflow starts, because the workflow reads them back through
    // capturedText and targetWindow.
    capturedSelection = text;
    captureTargetWindow = window;
    return workflow != nullptr && workflow->translateCapturedText();
}

void MainWinPolygladeComponent::showAndRaiseMainWindow()
{
    setVisible(true);
    captureBackend->raiseWindow(*this);
}

void MainWinPolygladeComponent::openSettingsFile()
{
    captureBackend->openDocument(settings->settingsFilePath());
}

void MainWinPolygladeComponent::closeBubble()
{
    if (bubble != nullptr)
        bubble->closeBubble();
}

void MainWinPolygladeComponent::hideMainWindow()
{
    setVisible(false);
}

void MainWinPolygladeComponent::visibilityChanged()
{
    // Uses the same test as the bubble's callback, so a change of either window's visibility keeps
    // the Escape state consistent.
    if (captureBackend != nullptr)
        captureBackend->escapeWanted(bubbleShown || isVisible());
}
