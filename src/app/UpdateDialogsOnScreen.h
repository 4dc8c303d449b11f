#pragma once
#include "app/CSplashScreen.h"
#include "presentation/ResourceImage.h"
#include "update/UpdateCheck.h"

// The update check's windows: the update window (PNG 133 with its caption) and the
// framework's warning boxes titled "Polyglade".
class UpdateDialogsOnScreen : public polyglade::UpdateDialogs
{
public:
    ~UpdateDialogsOnScreen() override;

    void showUpdateWindow(const juce::String& caption) override;
    void closeUpdateWindow() override;
    bool askRetry(const juce::String& message) override;
    void showMessage(const juce::String& message) override;

    // The window while it is on screen, or null.
    CSplashScreen* updateWindow() const { return window.getComponent(); }

private:
    ResourceImage picture { true, false, false };
    juce::Component::SafePointer<CSplashScreen> window;
};
