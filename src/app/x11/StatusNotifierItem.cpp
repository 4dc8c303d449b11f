/*
 * Publishes the notification-area icon as a StatusNotifierItem over GDBus. registerWithWatcher
 * opens a private session-bus connection, checks that the watcher has a host, exports the item
 * object and claims a bus name. It then runs a GLib main loop on a thread of its own and registers
 * that name with the watcher. Property reads and method calls are answered on that thread, while
 * clicks and the watcher's loss reach the caller only through post on JUCE's message thread.
 * Destruction marks the Shared block dead first; Impl then stops the loop, joins the thread and
 * undoes the bus registrations.
 */
#include "app/x11/StatusNotifierItem.h"
#include <cstdlib>
#include <thread>
#include <unistd.h>
#include <gio/gio.h>
#include <juce_events/juce_events.h>

namespace polyglade
{
namespace
{
constexpr const char* watcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* watcherPath = "/StatusNotifierWatcher";
constexpr const char* itemInterface = "org.kde.StatusNotifierItem";

// Every property listed here has an answer in Impl::property; of the four methods only Activate
// and ContextMenu act, and this code emits none of the signals.
constexpr const char* itemIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// What the message thread may still reach after the item is gone: callbacks run only
// while `alive` holds, and both are touched on the message thread alone.
struct Shared
{
    // Moved in once by registerWithWatcher, before the item's thread starts.
    StatusNotifierItem::Callbacks callbacks;
    // Cleared by ~StatusNotifierItem, so callbacks already queued on the message thread do nothing
    // after the item is gone.
    bool alive = true;
};

// One (width, height, bytes) entry per icon, with four bytes per pixel: a 22×22 icon carries 1936
// bytes.
GVariant* pixmapsVariant(const std::vector<juce::Image>& icons)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    for (const auto& icon : icons)
    {
        const auto bytes = StatusNotifierItem::argbNetworkOrder(icon);
        g_variant_builder_add_value(
            &builder, g_variant_new("(ii@ay)", icon.getWidth(), icon.getHeight(),
                                    g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.getData(), bytes.getSize(), 1)));
    }
    return g_variant_builder_end(&builder);
}

GVariant* emptyPixmaps()
{
    // An empty a(iiay) for the pixmap properties that have nothing to show.
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}
}

struct StatusNotifierItem::Impl
{
    // The item's own context: the connection and the name watch are made while it is
    // thread-default, so their callbacks are dispatched by the loop that runs it.
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    GDBusConnection* connection = nullptr;
    GDBusNodeInfo* introspection = nullptr;
    // Zero while the object is not exported; the destructor unregisters only a nonzero id.
    guint registration = 0;
    // Zero while no watch is set up on the watcher's name.
    guint watch = 0;
    // False until the first appearance callback, which separates the watcher found at start from
    // one that came back later.
    bool watcherSeen = false;
    std::thread thread;

    // The name handed to the watcher: the requested well-known name, or the connection's unique
    // name when that was not granted.
    juce::String name;
    juce::String tooltip;
    // The given icon, followed by a 22×22 copy when the icon has another size.
    std::vector<juce::Image> icons;
    // Held by shared pointer so queued message-thread calls can still reach it after Impl is
    // destroyed.
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();

    ~Impl()
    {
        if (loop != nullptr)
        {
            // Quitting and joining first means no bus callback runs on the item's thread while the
            // rest is torn down.
            g_main_loop_quit(loop);
            if (thread.joinable())
                thread.join();
        }
        // The loop no longer runs: undo registrations from here, with its context current.
        if (context != nullptr)
            g_main_context_push_thread_default(context);
        if (watch != 0)
            g_bus_unwatch_name(watch);
        if (registration != 0)
            g_dbus_connection_unregister_object(connection, registration);
        if (connection != nullptr)
        {
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        if (context != nullptr)
        {
            // Runs what is still pending in the context, such as the cleanup queued by unwatching
            // and unregistering, before the context is released.
            while (g_main_context_iteration(context, FALSE))
            {
            }
            g_main_context_pop_thread_default(context);
        }
        if (introspection != nullptr)
            g_dbus_node_info_unref(introspection);
        if (loop != nullptr)
            g_main_loop_unref(loop);
        if (context != nullptr)
            g_main_context_unref(context);
    }

    // Hands a callback to the message thread.
    void post(std::function<void()> Callbacks::*which)
    {
        // The copy of the shared pointer keeps the block alive inside the queued call, whatever
        // becomes of Impl by then.
        auto s = shared;
        juce::MessageManager::callAsync([s, which]
        {
            // Checked on the message thread: a callback that was never set, or an item already
            // destroyed, is skipped.
            if (s->alive && s->callbacks.*which)
                (s->callbacks.*which)();
        });
    }

    // Runs on the item's thread; icons and tooltip are both set before that thread starts. An
    // unknown name yields null, which getProperty turns into an UnknownProperty error.
    GVariant* property(const gchar* propertyName)
    {
        const juce::String p(propertyName);
        if (p == "Category")
            return g_variant_new_string("ApplicationStatus");
        if (p == "Id")
            return g_variant_new_string("polyglade");
        if (p == "Title")
            return g_variant_new_string("Polyglade");
        if (p == "Status")
            return g_variant_new_string("Active");
        if (p == "WindowId")
            return g_variant_new_int32(0);
        if (p == "IconPixmap")
            return pixmapsVariant(icons);
        if (p == "OverlayIconPixmap" || p == "AttentionIconPixmap")
            return emptyPixmaps();
        if (p == "IconName" || p == "OverlayIconName" || p == "AttentionIconName" || p == "AttentionMovieName")
            return g_variant_new_string("");
        // The tooltip text goes in the third field, the title; the icon name, pixmaps and
        // description stay empty.
        if (p == "ToolTip")
            return g_variant_new("(s@a(iiay)ss)", "", emptyPixmaps(), tooltip.toRawUTF8(), "");
        if (p == "ItemIsMenu")
            return g_variant_new_boolean(FALSE);
        return nullptr;
    }

    static void methodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant*, GDBusMethodInvocation* invocation, gpointer self)
    {
        auto* impl = static_cast<Impl*>(self);
        const juce::String m(method);
        // The icon has no menu: a right click does what a left click does, as on the
        // XEmbed icon. The middle button and the wheel do nothing.
        if (m == "Activate" || m == "ContextMenu")
            impl->post(&Callbacks::activate);
        // Every method, SecondaryActivate and Scroll included, gets an empty reply, so the caller
        // is not left waiting for its timeout.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    static GVariant* getProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* propertyName,
                                 GError** error, gpointer self)
    {
        if (auto* value = static_cast<Impl*>(self)->property(propertyName))
            return value;
        // Returning null along with a set error is how GDBus reports a failed property read back
        // to the caller.
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", propertyName);
        return nullptr;
    }

    // Blocking call with the given timeout; any error or missing reply counts as failure and the
    // error is freed.
    bool registerWithWatcher(int timeoutMs)
    {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(connection, watcherName, watcherPath, watcherName,
                                                      "RegisterStatusNotifierItem", g_variant_new("(s)", name.toRawUTF8()),
                                                      nullptr, G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, &error);
        if (reply == nullptr)
        {
            g_error_free(error);
            return false;
        }
        g_variant_unref(reply);
        return true;
    }

    // The watcher came back (a panel restarted): the item registers again. Its leaving
    // hands the icon back to the XEmbed tray.
    static void watcherAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer self)
    {
        auto* impl = static_cast<Impl*>(self);
        // The first appearance follows the registration made in registerWithWatcher and is only
        // recorded; later ones register again asynchronously with a 1000 ms timeout and ignore the
        // reply.
        if (impl->watcherSeen)
            g_dbus_connection_call(impl->connection, watcherName, watcherPath, watcherName, "RegisterStatusNotifierItem",
                                   g_variant_new("(s)", impl->name.toRawUTF8()), nullptr, G_DBUS_CALL_FLAGS_NONE, 1000,
                                   nullptr, nullptr, nullptr);
        impl->watcherSeen = true;
    }

    static void watcherVanished(GDBusConnection*, const gchar*, gpointer self)
    {
        auto* impl = static_cast<Impl*>(self);
        // A watcher that vanishes before it was ever seen reports nothing.
        if (impl->watcherSeen)
            impl->post(&Callbacks::hostLost);
    }
};

StatusNotifierItem::StatusNotifierItem(std::unique_ptr<Impl> i) : impl(std::move(i)) {}

StatusNotifierItem::~StatusNotifierItem()
{
    // Set before the unique_ptr destroys Impl, which stops the item's thread and undoes its bus
    // registrations.
    impl->shared->alive = false;
}

juce::String StatusNotifierItem::busName() const
{
    return impl->name;
}

juce::String StatusNotifierItem::sessionBusAddress()
{
    // An address that is set but empty counts as unset.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != 0)
        return address;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != 0)
    {
        // The user's bus socket is "bus" inside XDG_RUNTIME_DIR, and is used only when that file
        // exists.
        const auto socket = juce::File(juce::String::fromUTF8(runtime)).getChildFile("bus");
        if (socket.exists())
            return "unix:path=" + socket.getFullPathName();
    }
    return {};
}

juce::MemoryBlock StatusNotifierItem::argbNetworkOrder(const juce::Image& image)
{
    const juce::Image argb = image.convertedToFormat(juce::Image::ARGB);
    // Four bytes per pixel in rows from the top, each pixel as alpha, red, green, blue: 22×22
    // gives 1936 bytes.
    juce::MemoryBlock bytes((size_t) (argb.getWidth() * argb.getHeight() * 4));
    auto* out = static_cast<juce::uint8*>(bytes.getData());
    for (int y = 0; y < argb.getHeight(); ++y)
        for (int x = 0; x < argb.getWidth(); ++x)
        {
            // Straight (not premultiplied) alpha, as icon themes and hosts expect.
            const auto c = argb.getPixelAt(x, y);
            *out++ = c.getAlpha();
            *out++ = c.getRed();
            *out++ = c.getGreen();
            *out++ = c.getBlue();
        }
    return bytes;
}

std::unique_ptr<StatusNotifierItem> StatusNotifierItem::registerWithWatcher(const juce::Image& icon,
                                                                           const juce::String& tooltip,
                                                                           Callbacks callbacks, int timeoutMs)
{
    const auto address = sessionBusAddress();
    // Without an address or a valid icon there is nothing to publish, and the caller falls back to
    // the XEmbed tray.
    if (address.isEmpty() || !icon.isValid())
        return nullptr;

    auto impl = std::make_unique<Impl>();
    impl->tooltip = tooltip;
    impl->shared->callbacks = std::move(callbacks);
    impl->icons.push_back(icon);
    // The 22×22 copy is added only when the icon has another size, so a 22×22 icon is carried
    // once.
    if (icon.getWidth() != 22 || icon.getHeight() != 22)
        impl->icons.push_back(icon.rescaled(22, 22, juce::Graphics::highResamplingQuality));

    // A connection of the item's own, whose calls are answered on the item's thread.
    impl->context = g_main_context_new();
    g_main_context_push_thread_default(impl->context);
    // Pops the context on every early return below; it is disarmed once the context is popped by
    // hand.
    struct PopContext
    {
        GMainContext* c;
        ~PopContext()
        {
            if (c != nullptr)
                g_main_context_pop_thread_default(c);
        }
    } pop { impl->context };

    GError* error = nullptr;
    impl->connection = g_dbus_connection_new_for_address_sync(
        address.toRawUTF8(),
        (GDBusConnectionFlags) (G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (impl->connection == nullptr)
    {
        g_error_free(error);
        return nullptr;
    }
    // The connection closing must not end the program.
    g_dbus_connection_set_exit_on_close(impl->connection, FALSE);

    // Only a watcher that has a host drawing its items shows anything.
    GVariant* hostRegistered = g_dbus_connection_call_sync(
        impl->connection, watcherName, watcherPath, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", watcherName, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs, nullptr, nullptr);
    if (hostRegistered == nullptr)
        return nullptr;
    GVariant* value = nullptr;
    g_variant_get(hostRegistered, "(v)", &value);
    // A value that is not a boolean counts as having no host.
    const bool hasHost = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(hostRegistered);
    if (!hasHost)
        return nullptr;

    impl->introspection = g_dbus_node_info_new_for_xml(itemIntrospection, nullptr);
    // impl.get() is the user data every callback casts back to Impl; no free function is given,
    // because the Impl destructor unregisters the object itself.
    static const GDBusInterfaceVTable vtable { &Impl::methodCall, &Impl::getProperty, nullptr, {} };
    impl->registration = g_dbus_connection_register_object(impl->connection, objectPath,
                                                           g_dbus_node_info_lookup_interface(impl->introspection, itemInterface),
                                                           &vtable, impl.get(), nullptr, nullptr);
    if (impl->registration == 0)
        return nullptr;

    // With pid 4242 this requests "org.kde.StatusNotifierItem-4242-1".
    impl->name = "org.kde.StatusNotifierItem-" + juce::String((int) getpid()) + "-1";
    GVariant* owned = g_dbus_connection_call_sync(impl->connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", impl->name.toRawUTF8(), 4u /* do not queue */),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, nullptr);
    guint32 ownership = 0;
    if (owned != nullptr)
    {
        g_variant_get(owned, "(u)", &ownership);
        g_variant_unref(owned);
    }
    // A failed or missing reply leaves ownership at zero, which also falls back to the unique
    // name.
    if (ownership != 1 /* primary owner */)
    {
        // Another item of this process holds the name: the unique name serves as well.
        impl->name = juce::String::fromUTF8(g_dbus_connection_get_unique_name(impl->connection));
    }

    // Made while the item's context is thread-default, so appearance and vanishing are reported on
    // the item's thread.
    impl->watch = g_bus_watch_name_on_connection(impl->connection, watcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                 &Impl::watcherAppeared, &Impl::watcherVanished, impl.get(), nullptr);

    // The item answers from here on: a watcher may read its properties before it
    // acknowledges the registration.
    g_main_context_pop_thread_default(impl->context);
    pop.c = nullptr;
    impl->loop = g_main_loop_new(impl->context, FALSE);
    // The thread is given only the loop pointer; Impl quits and joins it in its destructor.
    impl->thread = std::thread([loop = impl->loop] { g_main_loop_run(loop); });

    // On failure the Impl going out of scope stops the thread and undoes the export, watch and
    // connection.
    if (!impl->registerWithWatcher(timeoutMs))
        return nullptr;
    return std::unique_ptr<StatusNotifierItem>(new StatusNotifierItem(std::move(impl)));
}
}
