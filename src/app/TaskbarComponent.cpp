#include "app/TaskbarComponent.h"
#include "app/TrayIconWindow.h"
#include "app/WindowStack.h"

TaskbarComponent::TaskbarComponent(juce::Component& mainWindow) : owner(mainWindow)
{
    polyglade::loadResource(iconPicture, 113, "PNG");
    polyglade::prepareTrayIconWindow(*this);
    setIconImage(iconPicture.image, iconPicture.image);
    setIconTooltip("Polyglade!");
    setTooltip("Polyglade!");
}

TaskbarComponent::~TaskbarComponent()
{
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
#endif
