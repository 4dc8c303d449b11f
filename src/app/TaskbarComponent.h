#pragma once
#include <juce_gui_extra/juce_gui_extra.h>
#include "app/ResourceImage.h"

// The icon in the notification area. A press of the left or right button on it shows the
// main window, brings it forward when another program's window covers it, or hides it.
// The tooltip also serves X11, where the tray icon itself has none: there the program's
// tooltip window shows it while the pointer rests on the embedded icon.
class TaskbarComponent : public juce::SystemTrayIconComponent,
                         public juce::SettableTooltipClient
{
public:
    // `mainWindow` is the central component, the window the icon shows and hides.
    explicit TaskbarComponent(juce::Component& mainWindow);
    ~TaskbarComponent() override;

    void mouseDown(const juce::MouseEvent&) override;

    // What a press does: decides with the real window stack and shows or hides.
    void showOrHideMainWindow();

#if JUCE_LINUX || JUCE_BSD
    void paint(juce::Graphics&) override;
#endif

private:
    juce::Component& owner;
    ResourceImage iconPicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TaskbarComponent)
};
