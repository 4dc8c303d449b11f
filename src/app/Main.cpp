#include <juce_gui_basics/juce_gui_basics.h>
#include "app/MainWinPolygladeComponent.h"
#include "app/LocalServiceLauncher.h"
#include "app/PlatformGlue.h"
#include "app/SecondStart.h"

class JUCEHelloWorldApplication : public juce::JUCEApplication
{
public:
    JUCEHelloWorldApplication() { polyglade::enableDropShadows(); }

    const juce::String getApplicationName() override { return "Polyglade"; }
    const juce::String getApplicationVersion() override { return POLYGLADE_VERSION_STRING; }
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise(const juce::String&) override
    {
        started = true;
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

        // The program's own back end: with the default hosts, its own service on a free
        // loopback port with a fresh key, started before anything asks it a question.
        localService.onlineEngineSettings =
            polyglade::programFolder().getChildFile(polyglade::LocalServiceLauncher::onlineEngineFileName);
        localService.takeOverDefaultHosts(*central->settings, polyglade::LocalServiceLauncher::findServiceProgram(),
                                          polyglade::LocalServiceLauncher::configuredDirection(*central->settings));

        // The update check: it may hand over to the updater, and then this start ends here.
        int updateAnswer = 1;
        while ((updateAnswer = central->checkForUpdate()) == 1)
            ;
        if (updateAnswer < 0)
        {
            quit();
            return;
        }

        // Selection capture, once the main window is on the desktop to receive its messages.
        central->installCapture();
        central->setHotkeyFromIndex(central->settings->hotkeyIndex);

        if (central->settings->showInfoAtStart)
            showMainWindow();

        // A second start brings the main window back (X11; JUCE's own lock on Windows).
        secondStarts = std::make_unique<polyglade::SecondStartListener>([this] { showMainWindow(); });
    }

    void anotherInstanceStarted(const juce::String&) override
    {
        showMainWindow();
    }

    void showMainWindow()
    {
        if (central == nullptr)
            return;
        central->setVisible(true);
        central->toFront(true);
    }

    void shutdown() override
    {
        // JUCE ends a second start before initialise; it asks the running instance to
        // show its main window on the way out.
        if (!started)
        {
            started = true;
            polyglade::askRunningInstanceToShow();
        }
        if (central == nullptr)
            return;
        secondStarts.reset();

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
    std::unique_ptr<polyglade::SecondStartListener> secondStarts;
    bool started = false;
};

START_JUCE_APPLICATION(JUCEHelloWorldApplication)
