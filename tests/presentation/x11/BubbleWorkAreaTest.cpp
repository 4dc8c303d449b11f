/*
 * Checks, on a 1920 x 1080 X display with no window manager, that the translation bubble stays
 * inside the work area given by the root window's _NET_WORKAREA property. WorkAreaOnRoot uses its
 * own display connection to write or delete that property and to ask the X server where the
 * bubble's window is. Each case sets a work area and shows the bubble by a pointer near one edge.
 * Its bounds are compared first with the pointer offset clamped into that area, then with the
 * server's view.
 */
#include "app/MonitorAreas.h"
#include "app/OldSchoolLookAndFeel.h"
#include "presentation/TranslationBubbleComponent.h"
#include "../WindowSystemProbe.h"
#include "support/MiniTranslations.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace polyglade;

namespace
{
// The root window's desktop properties as a panel's window manager sets them, removed again
// at the end: the test display has no window manager.
class WorkAreaOnRoot
{
public:
    WorkAreaOnRoot() : display(XOpenDisplay(nullptr)) {}
    ~WorkAreaOnRoot()
    {
        if (display == nullptr)
            return;
        // Removing the property keeps the last case's work area from reaching later tests on this
        // display.
        XDeleteProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_WORKAREA", False));
        XSync(display, False);
        XCloseDisplay(display);
    }

    // Xlib takes format-32 data as an array of long, hence the vector type; XSync makes the change
    // reach the server before the bubble reads it.
    void set(std::vector<long> values)
    {
        XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_WORKAREA", False), XA_CARDINAL,
                        32, PropModeReplace, reinterpret_cast<unsigned char*>(values.data()), (int) values.size());
        XSync(display, False);
    }

    // Where the window system has the component's window, in root coordinates.
    juce::Rectangle<int> windowBounds(juce::Component& component)
    {
        auto* peer = component.getPeer();
        if (peer == nullptr)
            return {};
        const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
        int x = 0, y = 0;
        ::Window child = 0;
        XWindowAttributes attributes {};
        XSync(display, False);
        // Translating the origin to root coordinates gives the on-screen position; if either
        // request fails, the empty rectangle makes the final check fail.
        if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)
            || !XGetWindowAttributes(display, window, &attributes))
            return {};
        return { x, y, attributes.width, attributes.height };
    }

    Display* display;
};
}

TEST(BubbleWorkArea, TheBubbleKeepsOutOfThePanels)
{
    if (!test::displayAvailable())
        GTEST_SKIP() << "no display to show windows on";
    test::tolerateWindowSystemErrors();
    // Every case's coordinates assume this size, so another display stops the test here instead of
    // failing each case.
    ASSERT_EQ(juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea,
              juce::Rectangle<int>(0, 0, 1920, 1080)) << "the test display's size";

    test::CurrentMappingsReset mappingsReset;
    test::TemporaryFolder folder;
    test::InMemoryTranslations resources;
    resources.files[englishTranslationResourceId] = test::englishMiniTranslation();
    SettingsStore settings(folder.folder(), resources.reader());
    settings.file().setValue(SettingsKeys::uiLanguage, "English");
    settings.file().setValue(SettingsKeys::targetLanguageKey, "de");
    settings.loadSettings();
    OldSchoolLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel(&look);
    ResourceImage skin { true, false, false };
    ASSERT_TRUE(loadResource(skin, 134, "PNG"));

    WorkAreaOnRoot root;
    ASSERT_NE(root.display, nullptr);
    {
        // As the program makes it: placed in the work areas its own reader finds.
        TranslationBubbleComponent bubble(settings, skin.image, nullptr, desktopMonitorAreas);
        const juce::String text = "Ein Satz, der die Blase etwas breiter macht als ihre kleinste Breite.";

        struct Case
        {
            std::vector<long> workArea; // nothing: no panel
            juce::Point<int> pointer;
            juce::Rectangle<int> work;
        };
        const Case cases[] = {
            { {}, { 1000, 1070 }, { 0, 0, 1920, 1080 } },
            { { 0, 0, 1920, 1040 }, { 1000, 1070 }, { 0, 0, 1920, 1040 } },   // a panel at the bottom
            { { 0, 0, 1920, 1040 }, { 1000, 1000 }, { 0, 0, 1920, 1040 } },   // pointer above it, bubble would reach in
            { { 48, 0, 1872, 1080 }, { 5, 300 }, { 48, 0, 1872, 1080 } },     // a panel at the left
            { { 0, 30, 1920, 1050 }, { 600, 10 }, { 0, 30, 1920, 1050 } },    // a panel at the top
            { { 0, 0, 1880, 1080 }, { 1900, 300 }, { 0, 0, 1880, 1080 } },    // a panel at the right
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.work.toString() + " pointer " + c.pointer.toString());
            if (c.workArea.empty())
                XDeleteProperty(root.display, DefaultRootWindow(root.display),
                                XInternAtom(root.display, "_NET_WORKAREA", False));
            else
                root.set(c.workArea);
            bubble.showTranslation(c.pointer.x, c.pointer.y, text, "", true);
            const auto bounds = bubble.getBounds();
            EXPECT_TRUE(c.work.contains(bounds)) << bounds.toString();
            // Only as far from the pointer as the panel demands.
            const auto wanted = juce::Rectangle<int>(c.pointer.x + 9, c.pointer.y + 21, bounds.getWidth(),
                                                     bounds.getHeight()).constrainedWithin(c.work);
            EXPECT_EQ(bounds, wanted);
            // Catches a bubble whose component bounds are right but whose window sits elsewhere.
            EXPECT_EQ(root.windowBounds(bubble), bounds) << "where the window system has it";
        }
    }
    // Cleared before `look` goes out of scope, so JUCE keeps no pointer to it.
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}
