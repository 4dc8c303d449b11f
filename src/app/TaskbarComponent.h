#pragma once
#include <memory>
#include <juce_gui_extra/juce_gui_extra.h>
#include "presentation/ResourceImage.h"

#if JUCE_LINUX || JUCE_BSD
namespace polyglade
{
class StatusNotifierItem;
}
#endif

// The icon in the notification area. A press of the left or right button on it shows the
// main window, brings it forward when another program's window covers it, or hides it.
// The tooltip also serves X11, where the tray icon itself has none: there the program's
// tooltip window shows it while the pointer rests on the embedded icon.
//
// On X11 the icon is a StatusNotifierItem on the session bus where a watcher with a host
// draws such items, and an XEmbed icon otherwise. The XEmbed icon's window shows only
// while a tray host embeds it: without one it stays hidden rather than float as a window
// of its own, and it docks as soon as a host appears.
class TaskbarComponent : public juce::SystemTrayIconComponent,
                         public juce::SettableTooltipClient,
                         private juce::Timer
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

    // The StatusNotifierItem's bus name; empty while the icon is an XEmbed one.
    juce::String statusNotifierBusName() const;
#endif

private:
    void timerCallback() override;

    juce::Component& owner;
    ResourceImage iconPicture;

#if JUCE_LINUX || JUCE_BSD
    bool registerStatusNotifierItem();
    void useXEmbedTray();
    void followXEmbedHost();

    std::unique_ptr<polyglade::StatusNotifierItem> statusItem;
    unsigned long dockedHost = 0; // the XEmbed host the icon was last handed to
#endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TaskbarComponent)
};
