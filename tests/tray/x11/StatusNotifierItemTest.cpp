/*
 * Tests the tray icon's StatusNotifierItem path on a private D-Bus session bus. In the first test
 * a test watcher with a host takes the watcher name, the TaskbarComponent registers an item with
 * it, and the test reads the item's properties and calls its click methods through the watcher.
 * The other tests check that the XEmbed icon is used when no watcher is on the bus, when the
 * watcher draws for no host, and when the watcher leaves. Each test skips without a display. The
 * bus is declared before the watcher and the icon, so both find its address and are destroyed
 * before it.
 */
#include <gtest/gtest.h>
#include "presentation/ResourceImage.h"
#include "app/TaskbarComponent.h"
#include "support/TestSupport.h"
#include "tray/WindowProbe.h"
#include "tray/x11/SessionBus.h"
#include <gio/gio.h>

using polyglade::test::pumpMessages;

namespace
{
// "&s" borrows the string inside the variant, so it is copied into a std::string while the variant
// is still referenced. A missing or non-string entry gives "<missing>", so the equality checks
// fail with a readable value instead of a null.
std::string stringProperty(GVariant* all, const char* name)
{
    const gchar* value = nullptr;
    return g_variant_lookup(all, name, "&s", &value) ? std::string(value) : std::string("<missing>");
}

// One IconPixmap entry, holding the size and the pixel bytes as the item sent them.
struct Pixmap
{
    int width = 0, height = 0;
    std::vector<unsigned char> bytes;
};

// Walks an a(iiay) array. "@ay" hands out each byte array as a new reference, which is unreffed
// once its bytes are copied; the element size of 1 matches the byte elements.
std::vector<Pixmap> pixmaps(GVariant* array)
{
    std::vector<Pixmap> result;
    GVariantIter iter;
    g_variant_iter_init(&iter, array);
    gint32 w = 0, h = 0;
    GVariant* data = nullptr;
    while (g_variant_iter_next(&iter, "(ii@ay)", &w, &h, &data))
    {
        gsize size = 0;
        const auto* bytes = static_cast<const unsigned char*>(g_variant_get_fixed_array(data, &size, 1));
        result.push_back({ w, h, std::vector<unsigned char>(bytes, bytes + size) });
        g_variant_unref(data);
    }
    return result;
}

// The main window the icon shows and hides, on the desktop and hidden, as at start.
struct HiddenMainWindow : juce::Component
{
    HiddenMainWindow()
    {
        setBounds(60, 650, 400, 250);
        setOpaque(true);
        // addToDesktop without setVisible gives the window a native peer that is not shown, which
        // is the start state the click steps toggle from.
        addToDesktop(0);
    }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::darkgrey); }
};
}

TEST(StatusNotifierItem, RegistersWithTheWatcherShowsIconAndTooltipAndItsClicksShowOrHideTheMainWindow)
{
    if (!polyglade::test::displayAvailable())
        GTEST_SKIP() << "no display";
    polyglade::test::PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon is missing (tools/packages/tray.list)";
    polyglade::test::TestStatusNotifierWatcher watcher(bus.address());
    ASSERT_TRUE(watcher.ownsName());

    HiddenMainWindow mainWindow;
    TaskbarComponent icon(mainWindow);
    // The bus name is empty unless the icon took the item path. With a hosting watcher on the bus
    // it must be set.
    const std::string service = icon.statusNotifierBusName().toStdString();
    ASSERT_FALSE(service.empty()) << "a watcher with a host takes the icon";
    pumpMessages(100);
    EXPECT_FALSE(icon.isVisible()) << "no XEmbed window besides the item";
    EXPECT_FALSE(polyglade::test::windowIsShown(icon));
    EXPECT_EQ(watcher.registeredItems(), std::vector<std::string> { service });
    EXPECT_EQ(watcher.itemsAnsweredWhileRegistering(), std::vector<bool> { true })
        << "the item already answers while it registers";

    GVariant* all = watcher.itemProperties(service);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(stringProperty(all, "Id"), "polyglade");
    EXPECT_EQ(stringProperty(all, "Title"), "Polyglade");
    EXPECT_EQ(stringProperty(all, "Status"), "Active");
    EXPECT_EQ(stringProperty(all, "Category"), "ApplicationStatus");
    gboolean isMenu = TRUE;
    EXPECT_TRUE(g_variant_lookup(all, "ItemIsMenu", "b", &isMenu));
    EXPECT_FALSE(isMenu) << "a click activates; there is no menu";

    const gchar* tipTitle = nullptr;
    // ToolTip is (icon name, pixmaps, title, text). The null pointers skip every field except the
    // title.
    EXPECT_TRUE(g_variant_lookup(all, "ToolTip", "(&s@a(iiay)&s&s)", nullptr, nullptr, &tipTitle, nullptr));
    EXPECT_STREQ(tipTitle, "Polyglade!");

    // The tray icon picture, pixel for pixel, alpha first and in network byte order.
    ResourceImage picture;
    // Loads the same picture from the resources so the pixmap can be compared with it pixel by
    // pixel.
    ASSERT_TRUE(polyglade::loadResource(picture, 113, "PNG"));
    GVariant* icons = g_variant_lookup_value(all, "IconPixmap", G_VARIANT_TYPE("a(iiay)"));
    ASSERT_NE(icons, nullptr);
    const auto list = pixmaps(icons);
    g_variant_unref(icons);
    ASSERT_FALSE(list.empty());
    ASSERT_EQ(list[0].width, picture.image.getWidth());
    ASSERT_EQ(list[0].height, picture.image.getHeight());
    // Four bytes per pixel, so a 32×32 pixmap must hold 4096 bytes.
    ASSERT_EQ(list[0].bytes.size(), (size_t) (list[0].width * list[0].height * 4));
    int opaque = 0;
    for (int y = 0; y < list[0].height; ++y)
        for (int x = 0; x < list[0].width; ++x)
        {
            const auto c = picture.image.getPixelAt(x, y);
            // Pixel (x, y) starts at byte (y * width + x) * 4; for example x=2, y=1 in a 32-wide
            // image starts at byte 136.
            const auto* p = &list[0].bytes[(size_t) (y * list[0].width + x) * 4];
            ASSERT_EQ(p[0], c.getAlpha()) << x << "," << y;
            // Alpha is checked for every pixel, colour only where alpha is 255. The count checked
            // afterwards makes sure some colours were compared.
            if (c.getAlpha() == 255)
            {
                ++opaque;
                ASSERT_EQ(p[1], c.getRed());
                ASSERT_EQ(p[2], c.getGreen());
                ASSERT_EQ(p[3], c.getBlue());
            }
        }
    EXPECT_GT(opaque, 0);
    // Any entry qualifies if it is 22×22 and carries a full 1936-byte buffer.
    bool has22 = false;
    for (const auto& p : list)
        has22 = has22 || (p.width == 22 && p.height == 22 && p.bytes.size() == 22u * 22u * 4u);
    EXPECT_TRUE(has22) << "a panel-sized copy beside the original";
    g_variant_unref(all);

    // Clicks: the host's Activate and ContextMenu both show or hide; the middle button
    // (SecondaryActivate) does nothing.
    struct Step
    {
        const char* method;
        bool visibleAfter;
    };
    // The steps run in order and each expectation depends on the one before. Activate shows and
    // then hides, ContextMenu shows, SecondaryActivate leaves the window shown (hence true), and
    // ContextMenu hides again.
    for (const auto& step : { Step { "Activate", true }, Step { "Activate", false }, Step { "ContextMenu", true },
                              Step { "SecondaryActivate", true }, Step { "ContextMenu", false } })
    {
        ASSERT_TRUE(watcher.callItem(service, step.method)) << step.method;
        // Waits up to 40 × 25 ms for the change, then 100 ms more, so a late second toggle would
        // still be caught.
        for (int i = 0; i < 40 && mainWindow.isVisible() != step.visibleAfter; ++i)
            pumpMessages(25);
        pumpMessages(100);
        EXPECT_EQ(mainWindow.isVisible(), step.visibleAfter) << step.method;
        // Checks the X server's map state as well as JUCE's own flag.
        EXPECT_EQ(polyglade::test::windowIsShown(mainWindow), step.visibleAfter) << step.method;
    }
}

TEST(StatusNotifierItem, TheXEmbedIconStandsInWhereNoWatcherWithAHostIs)
{
    if (!polyglade::test::displayAvailable())
        GTEST_SKIP() << "no display";
    polyglade::test::PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().empty());

    {
        HiddenMainWindow mainWindow;
        TaskbarComponent icon(mainWindow);
        // The first block's window and icon are gone before the second block starts, so the second
        // icon begins fresh.
        EXPECT_TRUE(icon.statusNotifierBusName().isEmpty()) << "no watcher on the bus";
        EXPECT_TRUE(icon.isOpaque()) << "the XEmbed icon's window is readied";
    }
    {
        // A watcher no host draws for shows nothing: the item is not used.
        polyglade::test::TestStatusNotifierWatcher watcher(bus.address(), false);
        ASSERT_TRUE(watcher.ownsName());
        HiddenMainWindow mainWindow;
        TaskbarComponent icon(mainWindow);
        // With a watcher that reports no host, the icon does not even register an item.
        EXPECT_TRUE(icon.statusNotifierBusName().isEmpty());
        EXPECT_TRUE(watcher.registeredItems().empty());
    }
}

TEST(StatusNotifierItem, AWatcherThatLeavesHandsTheIconToTheXEmbedTray)
{
    if (!polyglade::test::displayAvailable())
        GTEST_SKIP() << "no display";
    polyglade::test::PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().empty());
    // Held in a unique_ptr so that reset() can take the watcher off the bus while the icon lives
    // on.
    auto watcher = std::make_unique<polyglade::test::TestStatusNotifierWatcher>(bus.address());

    HiddenMainWindow mainWindow;
    TaskbarComponent icon(mainWindow);
    ASSERT_FALSE(icon.statusNotifierBusName().isEmpty());
    watcher.reset();
    // Gives the icon up to 80 × 25 ms to notice that the watcher's name has gone.
    for (int i = 0; i < 80 && icon.statusNotifierBusName().isNotEmpty(); ++i)
        pumpMessages(25);
    EXPECT_TRUE(icon.statusNotifierBusName().isEmpty());
    EXPECT_TRUE(icon.isOpaque()) << "the XEmbed icon took over";
}
