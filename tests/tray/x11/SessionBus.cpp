/*
 * Gives tests a private D-Bus session bus and a small StatusNotifierWatcher on it.
 * PrivateSessionBus forks dbus-daemon, reads the address it prints and points
 * DBUS_SESSION_BUS_ADDRESS at it. When destroyed, it restores that variable and stops the daemon.
 * TestStatusNotifierWatcher connects to a given address through its own GLib main context, exports
 * the watcher object and claims the well-known name. After that, a thread running that context's
 * loop serves all calls. It records each item that registers and whether the item answered a
 * property read during registration, and its other methods call items from the test's thread over
 * the same connection.
 */
#include "tray/x11/SessionBus.h"
#include <gio/gio.h>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

namespace polyglade::test
{
PrivateSessionBus::PrivateSessionBus()
{
    // Kept so the destructor can restore the caller's bus address, or unset the variable if there
    // was none.
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        hadPrevious = true, previousAddress = old;

    // A pipe carries the daemon's printed address back to this process.
    int out[2];
    if (pipe(out) != 0)
        return;
    // The child turns into dbus-daemon. If exec fails, the child exits with 127, the parent reads
    // end of file, and busAddress stays empty.
    daemon = fork();
    if (daemon == 0)
    {
        // --print-address=1 writes the address to stdout, which is now the pipe's write end.
        dup2(out[1], 1);
        // It complains that it may not raise its file limit; nothing the tests need.
        if (const int null = open("/dev/null", O_WRONLY); null >= 0)
            dup2(null, 2);
        close(out[0]);
        close(out[1]);
        execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1", (char*) nullptr);
        _exit(127);
    }
    // The parent must close its copy of the write end. Otherwise read would never see end of file
    // if the daemon died without printing.
    close(out[1]);
    std::string line;
    char c = 0;
    // Reads one byte at a time up to the first newline, which ends the address line. The daemon
    // keeps running with its stdout still open.
    while (read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    busAddress = line;
    // Only a non-empty address replaces the variable, so a failed start leaves the caller's
    // setting in place while the bus object lives.
    if (!busAddress.empty())
        setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (hadPrevious)
        setenv("DBUS_SESSION_BUS_ADDRESS", previousAddress.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Only a real child pid is signalled. waitpid reaps the child so it does not linger as a
    // zombie.
    if (daemon > 0)
    {
        kill(daemon, SIGTERM);
        waitpid(daemon, nullptr, 0);
    }
}

namespace
{
// Introspection data for the one exported interface. Calls are served only for the methods and
// properties listed here.
constexpr const char* watcherXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  </interface>
</node>)xml";
}

struct TestStatusNotifierWatcher::Impl
{
    // The connection is made with this context as the thread default, so its callbacks run on the
    // worker thread that runs this loop, not on the test's thread.
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    GDBusConnection* connection = nullptr;
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(watcherXml, nullptr);
    guint registration = 0;
    // Answered for IsStatusNotifierHostRegistered; the constructor sets it.
    bool hostRegistered = true;
    std::thread thread;
    // Guards items and answeredWhileRegistering, which the loop thread appends to and the test
    // thread reads.
    mutable std::mutex lock;
    std::vector<std::string> items;
    // One entry per registration, matching items by index. Each entry is true when that item's
    // GetAll came back.
    std::vector<bool> answeredWhileRegistering;

    // Serves both register methods. Only item registration does any work; host registration just
    // gets an empty reply.
    static void methodCall(GDBusConnection* c, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self)
    {
        auto* impl = static_cast<Impl*>(self);
        if (std::string(method) == "RegisterStatusNotifierItem")
        {
            const gchar* service = nullptr;
            // "(&s)" borrows the string from parameters without copying it, so it is valid only
            // while parameters lives.
            g_variant_get(parameters, "(&s)", &service);
            // An item may register by object path; it then lives on the caller's name.
            const std::string name = service[0] == '/' ? std::string(sender) : std::string(service);
            // Like a strict watcher, it reads the item before it acknowledges it.
            GVariant* reply = g_dbus_connection_call_sync(c, name.c_str(), "/StatusNotifierItem",
                                                          "org.freedesktop.DBus.Properties", "GetAll",
                                                          g_variant_new("(s)", "org.kde.StatusNotifierItem"), nullptr,
                                                          G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
            {
                std::lock_guard<std::mutex> guard(impl->lock);
                impl->items.push_back(name);
                impl->answeredWhileRegistering.push_back(reply != nullptr);
            }
            // Only whether a reply arrived within the 2 second timeout matters; its contents are
            // dropped.
            if (reply != nullptr)
                g_variant_unref(reply);
            // Emitted after the name is recorded, so a listener that reads
            // RegisteredStatusNotifierItems when the signal arrives finds it there.
            g_dbus_connection_emit_signal(c, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                          "StatusNotifierItemRegistered", g_variant_new("(s)", name.c_str()), nullptr);
        }
        // The reply is sent only after the item has been read and recorded. So the registering
        // item must answer GetAll before its own register call returns.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    // Serves the three listed properties. Any other name fails with an unknown-property error.
    static GVariant* getProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                 GError** error, gpointer self)
    {
        auto* impl = static_cast<Impl*>(self);
        const std::string p(name);
        if (p == "IsStatusNotifierHostRegistered")
            return g_variant_new_boolean(impl->hostRegistered);
        if (p == "ProtocolVersion")
            return g_variant_new_int32(0);
        if (p == "RegisteredStatusNotifierItems")
        {
            GVariantBuilder b;
            g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
            std::lock_guard<std::mutex> guard(impl->lock);
            for (const auto& item : impl->items)
                g_variant_builder_add(&b, "s", item.c_str());
            return g_variant_builder_end(&b);
        }
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
        return nullptr;
    }
};

TestStatusNotifierWatcher::TestStatusNotifierWatcher(const std::string& busAddress, bool hostRegistered)
    : impl(std::make_unique<Impl>())
{
    impl->hostRegistered = hostRegistered;
    // Making this context the thread default while connecting ties the connection's callbacks to
    // it. The worker thread runs it from the end of the constructor on.
    g_main_context_push_thread_default(impl->context);
    impl->connection = g_dbus_connection_new_for_address_sync(
        busAddress.c_str(),
        (GDBusConnectionFlags) (G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (impl->connection != nullptr)
    {
        // Keeps a closed or lost connection from ending the test process.
        g_dbus_connection_set_exit_on_close(impl->connection, FALSE);
        static const GDBusInterfaceVTable vtable { &Impl::methodCall, &Impl::getProperty, nullptr, {} };
        // Registered before the name is requested, so the object is already there once anyone sees
        // the name owned.
        impl->registration = g_dbus_connection_register_object(impl->connection, "/StatusNotifierWatcher",
                                                               impl->info->interfaces[0], &vtable, impl.get(), nullptr, nullptr);
        // Flag 4 asks D-Bus not to queue for the name. Result 1 means this connection is now the
        // primary owner; any other result leaves owned false.
        GVariant* reply = g_dbus_connection_call_sync(impl->connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "RequestName",
                                                      g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u),
                                                      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
        if (reply != nullptr)
        {
            guint32 result = 0;
            g_variant_get(reply, "(u)", &result);
            owned = result == 1;
            g_variant_unref(reply);
        }
    }
    g_main_context_pop_thread_default(impl->context);
    // Started last, after the context is popped, so from then on the loop runs only on this
    // thread. The synchronous calls above finished without it.
    impl->thread = std::thread([loop = impl->loop] { g_main_loop_run(loop); });
}

TestStatusNotifierWatcher::~TestStatusNotifierWatcher()
{
    // The loop stops and the thread is joined first, so no callback runs while the object is
    // unregistered and the connection closed.
    g_main_loop_quit(impl->loop);
    impl->thread.join();
    // Made the thread default again so the work queued by unregistering and closing is dispatched
    // into this context.
    g_main_context_push_thread_default(impl->context);
    if (impl->registration != 0)
        g_dbus_connection_unregister_object(impl->connection, impl->registration);
    if (impl->connection != nullptr)
    {
        // Closing drops the watcher's name: items see the watcher leave.
        g_dbus_connection_close_sync(impl->connection, nullptr, nullptr);
        g_object_unref(impl->connection);
    }
    // Runs pending sources without blocking until none is ready, so queued callbacks finish before
    // the connection, node info and context are freed.
    while (g_main_context_iteration(impl->context, FALSE))
    {
    }
    g_main_context_pop_thread_default(impl->context);
    g_dbus_node_info_unref(impl->info);
    g_main_loop_unref(impl->loop);
    g_main_context_unref(impl->context);
}

// Copied under the lock, so the test thread gets a snapshot while the loop thread may keep
// appending.
std::vector<std::string> TestStatusNotifierWatcher::registeredItems() const
{
    std::lock_guard<std::mutex> guard(impl->lock);
    return impl->items;
}

std::vector<bool> TestStatusNotifierWatcher::itemsAnsweredWhileRegistering() const
{
    std::lock_guard<std::mutex> guard(impl->lock);
    return impl->answeredWhileRegistering;
}

// A synchronous GetAll from the calling thread. The expected type "(a{sv})" makes a reply of
// another type fail. The dictionary is returned as a reference the caller must unref, or null on
// error or timeout.
GVariant* TestStatusNotifierWatcher::itemProperties(const std::string& service) const
{
    GVariant* reply = g_dbus_connection_call_sync(impl->connection, service.c_str(), "/StatusNotifierItem",
                                                  "org.freedesktop.DBus.Properties", "GetAll",
                                                  g_variant_new("(s)", "org.kde.StatusNotifierItem"),
                                                  G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (reply == nullptr)
        return nullptr;
    GVariant* all = g_variant_get_child_value(reply, 0);
    g_variant_unref(reply);
    return all;
}

// Calls the named item method with the arguments (10, 10). Returns true only when a reply arrived
// within 2 seconds.
bool TestStatusNotifierWatcher::callItem(const std::string& service, const char* method) const
{
    GVariant* reply = g_dbus_connection_call_sync(impl->connection, service.c_str(), "/StatusNotifierItem",
                                                  "org.kde.StatusNotifierItem", method, g_variant_new("(ii)", 10, 10),
                                                  nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (reply == nullptr)
        return false;
    g_variant_unref(reply);
    return true;
}
}
