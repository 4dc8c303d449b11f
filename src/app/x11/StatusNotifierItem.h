#pragma once
#include <functional>
#include <memory>
#include <juce_graphics/juce_graphics.h>

namespace polyglade
{
// The notification-area icon as desktops without an XEmbed tray show it: an item on the
// D-Bus session bus that a StatusNotifierWatcher lists and its hosts draw. The item
// answers on a thread of its own; the callbacks are called on JUCE's message thread.
class StatusNotifierItem
{
public:
    struct Callbacks
    {
        std::function<void()> activate; // the host's click (primary or context)
        std::function<void()> hostLost; // the watcher left the bus; the item is gone
    };

    // Registers the item with the session bus's watcher. Null when there is no session
    // bus, no watcher or no host drawing items: the caller then uses the XEmbed tray.
    static std::unique_ptr<StatusNotifierItem> registerWithWatcher(const juce::Image& icon, const juce::String& tooltip,
                                                                   Callbacks callbacks, int timeoutMs = 1000);
    ~StatusNotifierItem();

    // The item's name on the bus, as it was registered with the watcher.
    juce::String busName() const;

    // The object path of the item on that name.
    static constexpr const char* objectPath = "/StatusNotifierItem";

    // The session bus address the item would use: DBUS_SESSION_BUS_ADDRESS, or the
    // user's bus socket; empty when there is none (no bus is ever started on demand).
    static juce::String sessionBusAddress();

    // Pixels as the bus carries them: ARGB32, each pixel in network byte order.
    static juce::MemoryBlock argbNetworkOrder(const juce::Image& image);

    struct Impl;

private:
    explicit StatusNotifierItem(std::unique_ptr<Impl>);
    std::unique_ptr<Impl> impl;
};
}
