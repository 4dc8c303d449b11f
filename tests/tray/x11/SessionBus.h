#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

// GLib's variant type, without its headers for those who only need the bus.
typedef struct _GVariant GVariant;

namespace polyglade::test
{
// A D-Bus session bus of the test's own (dbus-daemon --session), named in
// DBUS_SESSION_BUS_ADDRESS while the object lives.
class PrivateSessionBus
{
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    const std::string& address() const { return busAddress; }

private:
    std::string busAddress;
    std::string previousAddress;
    bool hadPrevious = false;
    int daemon = 0;
};

// A minimal StatusNotifierWatcher with a host, written for the tests: it takes the
// watcher's name on the bus, records the items that register and reads their
// properties and calls their methods as a panel would.
class TestStatusNotifierWatcher
{
public:
    // `hostRegistered`: whether it says a host draws its items.
    TestStatusNotifierWatcher(const std::string& busAddress, bool hostRegistered = true);
    ~TestStatusNotifierWatcher();

    bool ownsName() const { return owned; }

    // The bus names items registered under, in order.
    std::vector<std::string> registeredItems() const;

    // For each of them, whether it answered a property read before its registration
    // call returned.
    std::vector<bool> itemsAnsweredWhileRegistering() const;

    // The item's properties (org.freedesktop.DBus.Properties.GetAll); the caller unrefs.
    GVariant* itemProperties(const std::string& service) const;

    // Calls a method (x, y) of the item, as a click on it does.
    bool callItem(const std::string& service, const char* method) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
    bool owned = false;
};
}
