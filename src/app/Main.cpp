#include <juce_gui_basics/juce_gui_basics.h>
#include "app/MainWinPolygladeComponent.h"
#include "app/LocalServiceLauncher.h"
#include "app/PlatformGlue.h"

class JUCEHelloWorldApplication : public juce::JUCEApplication
{
public:
    JUCEHelloWorldApplication() { polyglade::enableDropShadows(); }

    const juce::String getApplicationName() override { return "Polyglade"; }
    const juce::String getApplicationVersion() override { return POLYGLADE_VERSION_STRING; }
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise(const juce::String&) override
    {
        shutdown();

        central = new MainWinPolygladeComponent();
        central->setOpaque(true);
        central->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        central->setVisible(false);

        bool curlInitFailed = false;
        central->curl = std::make_unique<polyglade::CCurlLibrary>(
            polyglade::CCurlLibrary::libraryCandidates(polyglade::programFolder()), curlInitFailed);
        if (curlInitFailed)
            juce::AlertWindow::showMessageBox(juce::MessageBoxIconType::WarningIcon, "Polyglade", "libcurl.dll!",
                                              juce::translate("Ok"));
        central->workflow = std::make_unique<polyglade::TranslationWorkflow>(*central);

        central->assembleWindow();

#ifndef _WIN32
        // Linux carries its own back end: with the default loopback hosts the local
        // service is started here, before anything asks it a question.
        const auto& s = *central->settings;
        localService.onlineEngineSettings =
            polyglade::programFolder().getChildFile(polyglade::LocalServiceLauncher::onlineEngineFileName);
        localService.ensureRunning({ s.translationServiceHost, s.dictionaryServiceHost, s.updateServerHost },
                                   polyglade::LocalServiceLauncher::serviceBesideExecutable());
#endif

        // Selection capture, once the main window is on the desktop to receive its messages.
        central->installCapture();
        central->setHotkeyFromIndex(central->settings->hotkeyIndex);

        if (central->settings->showInfoAtStart)
        {
            central->setVisible(true);
            central->toFront(true);
        }
    }

    void shutdown() override
    {
        if (central == nullptr)
            return;

        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        central->removeCapture();
        // A translation still running is abandoned at once; it must let go of the
        // network library before that goes.
        central->workflow.reset();
        central->trayArrow.reset();
        central->curl.reset();
        central->dismantleWindow();
        central->removeFromDesktop();
        delete central;
        central = nullptr;
        localService.stop();
    }

private:
    MainWinPolygladeComponent* central = nullptr;
    polyglade::LocalServiceLauncher localService;
};

START_JUCE_APPLICATION(JUCEHelloWorldApplication)
