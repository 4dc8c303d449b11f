#pragma once
#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>
#include "app/LibraryLoader.h"
#include "app/OldSchoolLookAndFeel.h"
#include "presentation/ResourceImage.h"
#include "app/TaskbarComponent.h"
#include "app/TrayArrow.h"
#include "capture/CCheckHookThread.h"
#include "capture/CTimerOneShot.h"
#include "capture/CaptureBackend.h"
#include "capture/CaptureHost.h"
#include "capture/CaptureSequence.h"
#include "capture/CaptureState.h"
#include "capture/KeyboardRules.h"
#include "presentation/RightToLeftText.h"
#include "presentation/TranslationBubbleComponent.h"
#include "settings/SettingsStore.h"
#include "settingswindow/SettingsWindowHost.h"
#include "translation/CCurlLibrary.h"
#include "translation/TranslationHost.h"
#include "translation/TranslationWorkflow.h"
#include <functional>

class CTabbedComponent;

// The main window, and the owner of the program's state: settings, catalogs, the
// written-out libraries, the network library, the tray icon and the bubble.
class MainWinPolygladeComponent : public juce::Component,
                                  public juce::Button::Listener,
                                  public polyglade::VisualOrderSource,
                                  public polyglade::TranslationHost,
                                  public polyglade::CaptureHost,
                                  public polyglade::SettingsWindowHost
{
public:
    MainWinPolygladeComponent();
    ~MainWinPolygladeComponent() override;

    // Picture, outline, size and position, the two buttons. Called once the component
    // is on the desktop, so that the outline can be handed to its window.
    void assembleWindow();

    void paint(juce::Graphics&) override;
    void visibilityChanged() override;
    void buttonClicked(juce::Button*) override;

    // Undoes what assembleWindow made; called by the shutdown routine.
    void dismantleWindow();

    // Starts the program anew once this process has ended (after an interface-language
    // change, or when the capture's watchdog finds the hooks dead). The caller asks the
    // application to quit afterwards, whatever the result. True when the restart is on
    // its way.
    bool restartThroughUpdater();

    // The update check of the start (1: check again, 0: go on, negative: quit, the
    // updater has taken over).
    int checkForUpdate();

    // Starts `updater` for the program file `programName` in the program folder, then this
    // process is to quit. True when the updater started.
    bool launchUpdater(const juce::File& updater, const juce::String& programName);

    // The function of the FriBidi library the right-to-left conversion calls, or null.
    polyglade::FribidiLog2Vis fribidi_log2vis = nullptr;
    polyglade::FribidiLog2Vis visualOrderFunction() const override { return fribidi_log2vis; }

    // The settings file, every working copy, both catalogs and the interface translation.
    std::unique_ptr<polyglade::SettingsStore> settings;

    polyglade::ModuleHandle fribidiModule = nullptr;
    OldSchoolLookAndFeel& getLookAndFeelMember() { return lookAndFeel; }

    // The notification-area icon, the bubble with its skin, and the arrow that points at the icon.
    std::unique_ptr<TaskbarComponent> trayIcon;
    ResourceImage bubblePicture { true, false, false };
    std::unique_ptr<TranslationBubbleComponent> bubble;
    bool bubbleShown = false;
    std::unique_ptr<TrayArrow> trayArrow;

    // The network library (start-up step 5) and the translation run that uses it.
    std::unique_ptr<polyglade::CCurlLibrary> curl;
    std::unique_ptr<polyglade::TranslationWorkflow> workflow;

    // Selection capture: the system's hooks, the hotkey's rules, the capture through the
    // clipboard with its two timers, and the watchdog that proves the hooks alive.
    polyglade::CaptureState captureState;
    std::unique_ptr<polyglade::CaptureBackend> captureBackend;
    std::unique_ptr<polyglade::KeyboardRules> keyboardRules;
    std::unique_ptr<CTimerOneShot> detectionTimer;
    std::unique_ptr<CTimerOneShotSecond> cursorTimer;
    std::unique_ptr<polyglade::CaptureSequence> captureSequence;
    std::unique_ptr<CCheckHookThread> watchdog;

    // Installs the capture on the main window (once it is on the desktop): 0, or -1 when
    // the system's hooks could not be installed and the program runs without capture.
    int installCapture();
    void removeCapture();
    // The hotkey from a "HotkeyIndex", in force at once (start-up and the settings window).
    void setHotkeyFromIndex(int hotkeyIndex) override;

    juce::String capturedSelection;
    polyglade::WindowId captureTargetWindow = 0;

    // TranslationHost
    int sourceIndex() const override;
    int targetIndex() const override;
    juce::String codeAt(int position) const override;
    int automaticIndex() const override;
    int findCode(const juce::String& code) const override;
    bool isRightToLeftAt(int position) const override;
    bool copyTranslatedTextToClipboard() const override;
    bool substituteSelectedTextWithTranslation() const override;
    bool useGoogleDictionary() const override;
    polyglade::ServiceLocations serviceLocations() const override;
    polyglade::CCurlLibrary* curlLibrary() override { return curl.get(); }
    juce::String capturedText() const override { return capturedSelection; }
    polyglade::WindowId targetWindow() const override { return captureTargetWindow; }
    void restoreClipboardText() override;
    void setClipboardText(const juce::String& text) override;
    void sendPasteKeys() override;
    void removeBusyCursor() override;
    void clearCapturePending() override { captureState.capturePending = false; }
    juce::Point<int> mousePosition() const override;
    void showTranslation(int x, int y, const juce::String& text, const juce::String& detectedCode, bool success,
                         int resultLanguage) override;
    juce::String toVisualOrder(const juce::String& logicalText) override;
    juce::String reorderSentencesForDisplay(const juce::String& visualText) override;

    // CaptureHost (copyTranslatedTextToClipboard and substituteSelectedTextWithTranslation
    // serve both hosts)
    int detectionTimeout() const override;
    bool startTranslation(const juce::String& text, polyglade::WindowId window) override;
    void showAndRaiseMainWindow() override;
    void openSettingsFile() override;
    void closeBubble() override;
    void hideMainWindow() override;
    bool bubbleVisible() const override { return bubbleShown; }

    juce::DrawableButton* closeButton = nullptr;
    juce::DrawableButton* minimiseButton = nullptr;

    // ---- Settings window ----
    // The four tabs in the middle of the main window; a child, made by assembleWindow.
    CTabbedComponent* settingsTabs = nullptr;

    // The minimise button's action, also run by the Apply buttons: after an interface-
    // language change the program restarts in the new language; otherwise both Apply
    // buttons are disabled and the main window is hidden.
    void minimiseOrRestart();


    // SettingsWindowHost
    polyglade::SettingsStore& settingsStore() override { return *settings; }
    OldSchoolLookAndFeel& interfaceLook() override { return lookAndFeel; }
    void applySettingsAndMinimise() override { minimiseOrRestart(); }
    bool isTrayArrowFlashing() const override { return trayArrow != nullptr && trayArrow->flashing; }
    void flashTrayArrow() override;
    // ---- end settings window ----

private:
    juce::TooltipWindow tooltipWindow { nullptr, 700 };
    OldSchoolLookAndFeel lookAndFeel;

    ResourceImage mainPicture { true, false, false };
    ResourceImage minimisePictures[3];
    ResourceImage closePictures[3];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainWinPolygladeComponent)
};
