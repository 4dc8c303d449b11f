/*
 * Shows the update check's picture window and asks its questions in warning boxes.
 * showUpdateWindow closes any earlier window first, so at most one exists at a time.
 * closeUpdateWindow also frees the picture.
 */
#include "app/UpdateDialogsOnScreen.h"

UpdateDialogsOnScreen::~UpdateDialogsOnScreen()
{
    closeUpdateWindow();
}

void UpdateDialogsOnScreen::showUpdateWindow(const juce::String& caption)
{
    closeUpdateWindow();
    polyglade::loadResource(picture, 133, "PNG");
    auto* splash = new CSplashScreen();
    window = splash;
    splash->showPicture("Aktualisiere", picture.image, caption);
}

void UpdateDialogsOnScreen::closeUpdateWindow()
{
    if (auto* splash = window.getComponent())
        splash->requestClose();
    // Clearing the pointer makes updateWindow report null at once, even before the window has
    // gone.
    window = nullptr;
    picture.free();
}

// True when Retry, the first button, is chosen.
bool UpdateDialogsOnScreen::askRetry(const juce::String& message)
{
    // The second button goes on with the start: the update waits for the next one.
    return juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::WarningIcon, "Polyglade", message,
                                              juce::translate("Retry"), juce::translate("Continue"), nullptr, nullptr);
}

void UpdateDialogsOnScreen::showMessage(const juce::String& message)
{
    juce::AlertWindow::showMessageBox(juce::MessageBoxIconType::WarningIcon, "Polyglade", message, juce::translate("Ok"));
}
