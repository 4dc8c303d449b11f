#include "app/TaskbarComponent.h"
#include "app/TrayIconWindow.h"
#include "app/WindowStack.h"
#if JUCE_LINUX || JUCE_BSD
#include "app/x11/StatusNotifierItem.h"
#endif

namespace
{
const char* const tooltipText = "Polyglade!";
}

TaskbarComponent::TaskbarComponent(juce::Component& mainWindow) : owner(mainWindow)
{
    polyglade::loadResource(iconPicture, 113, "PNG");
    setIconTooltip(tooltipText);
    setTooltip(tooltipText);
#if JUCE_LINUX || JUCE_BSD
    if (!registerStatusNotifierItem())
        useXEmbedTray();
#else
    polyglade::prepareTrayIconWindow(*this);
    setIconImage(iconPicture.image, iconPicture.image);
#endif
}

TaskbarComponent::~TaskbarComponent()
{
    stopTimer();
#if JUCE_LINUX || JUCE_BSD
    statusItem.reset();
#endif
    // The icon leaves the notification area before its picture goes.
    setIconImage({}, {});
    iconPicture.free();
}

void TaskbarComponent::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() || e.mods.isRightButtonDown())
        showOrHideMainWindow();
}

void TaskbarComponent::showOrHideMainWindow()
{
    const bool visible = owner.isVisible();
    const bool show = polyglade::trayClickShowsMainWindow(
        visible, visible ? polyglade::windowStackFromForeground() : std::vector<polyglade::StackedWindow> {});

    owner.setVisible(show);
    if (show)
        owner.toFront(true);
}

#if JUCE_LINUX || JUCE_BSD
void TaskbarComponent::paint(juce::Graphics& g)
{
    // The window is opaque (see prepareTrayIconWindow), so the picture's transparent
    // parts need a ground of their own.
    g.fillAll(polyglade::trayIconBackground(*this, juce::Colour(0xffd9d9d9)));
    SystemTrayIconComponent::paint(g);
}

juce::String TaskbarComponent::statusNotifierBusName() const
{
    return statusItem != nullptr ? statusItem->busName() : juce::String();
}

bool TaskbarComponent::registerStatusNotifierItem()
{
    juce::Component::SafePointer<TaskbarComponent> self(this);
    polyglade::StatusNotifierItem::Callbacks callbacks;
    callbacks.activate = [self]
    {
        if (self != nullptr)
            self->showOrHideMainWindow();
    };
    callbacks.hostLost = [self]
    {
        if (self != nullptr)
        {
            self->statusItem.reset();
            self->useXEmbedTray();
        }
    };
    statusItem = polyglade::StatusNotifierItem::registerWithWatcher(iconPicture.image, tooltipText, std::move(callbacks));
    return statusItem != nullptr;
}

void TaskbarComponent::useXEmbedTray()
{
    polyglade::prepareTrayIconWindow(*this);
    dockedHost = 0;
    followXEmbedHost();
    // Tray hosts come and go with panels; a second's delay in following them is unseen.
    startTimer(1000);
}

void TaskbarComponent::followXEmbedHost()
{
    const auto host = polyglade::xembedTrayHost();
    if (host == dockedHost)
        return;
    dockedHost = host;
    if (host != 0)
        setIconImage(iconPicture.image, iconPicture.image); // asks the host to embed it and shows it
    else
        setVisible(false); // a host that ended leaves the icon on the bare screen
}
#endif

void TaskbarComponent::timerCallback()
{
#if JUCE_LINUX || JUCE_BSD
    followXEmbedHost();
#endif
}
