// The selection capture end to end on X11, measured in one run on this machine: on an Xvfb
// with openbox, an editor (mousepad, featherpad) holds a selected sentence, the hotkey is tapped (XTest) and the
// time until mousepad's text changes on screen is taken. Polyglade (substitution, the
// local service behind it) is set against a minimal program that copies with Ctrl+C,
// waits for the new clipboard owner (XFixes), reads the text, transforms it, owns the
// clipboard and pastes with Ctrl+V: the floor of this round trip. The service's own time
// for the same sentence is measured apart. Also the time from the tap to the bubble.
//
//   bench_capture [runs]

#include "ServiceProcess.h"
#include "support/TestSupport.h"
#include "support/X11Desktop.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsFiles.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
using polyglade::test::X11Desktop;

const char* const sentence = "The house is big.";

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

// The floor: grabs F9; on its tap copies, transforms (upper case) and pastes. A process of
// its own, with nothing but Xlib, XTest and XFixes.
[[noreturn]] void floorProgram(const std::string& displayName)
{
    Display* d = XOpenDisplay(displayName.c_str());
    if (d == nullptr)
        _exit(1);
    const Window root = DefaultRootWindow(d);
    const Window w = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom targets = XInternAtom(d, "TARGETS", False);
    const Atom textPlain = XInternAtom(d, "text/plain;charset=utf-8", False);
    const Atom property = XInternAtom(d, "FLOOR", False);
    int fixesEvent = 0, fixesError = 0;
    XFixesQueryExtension(d, &fixesEvent, &fixesError);
    XFixesSelectSelectionInput(d, w, clipboard, XFixesSetSelectionOwnerNotifyMask);
    const KeyCode f9 = XKeysymToKeycode(d, XK_F9);
    XGrabKey(d, f9, AnyModifier, root, False, GrabModeAsync, GrabModeAsync);
    const KeyCode control = XKeysymToKeycode(d, XK_Control_L);
    auto chord = [&](KeySym k)
    {
        const KeyCode code = XKeysymToKeycode(d, k);
        XTestFakeKeyEvent(d, control, True, 0);
        XTestFakeKeyEvent(d, code, True, 0);
        XTestFakeKeyEvent(d, code, False, 0);
        XTestFakeKeyEvent(d, control, False, 0);
        XFlush(d);
    };
    std::string text;
    bool copying = false;
    XSync(d, False);
    for (;;)
    {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == KeyRelease && e.xkey.keycode == f9)
        {
            copying = true;
            chord(XK_c);
        }
        else if (e.type == fixesEvent + XFixesSelectionNotify && copying)
        {
            const auto& n = reinterpret_cast<XFixesSelectionNotifyEvent&>(e);
            if (n.owner == w || n.owner == None)
                continue;
            copying = false;
            XConvertSelection(d, clipboard, utf8, property, w, CurrentTime);
        }
        else if (e.type == SelectionNotify && e.xselection.property != None)
        {
            Atom type;
            int format;
            unsigned long count, left;
            unsigned char* data = nullptr;
            XGetWindowProperty(d, w, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &left, &data);
            text.assign((const char*) data, count);
            XFree(data);
            std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return (char) std::toupper(c); });
            XSetSelectionOwner(d, clipboard, w, CurrentTime);
            chord(XK_v);
        }
        else if (e.type == SelectionRequest)
        {
            const auto& r = e.xselectionrequest;
            XSelectionEvent reply {};
            reply.type = SelectionNotify;
            reply.requestor = r.requestor;
            reply.selection = r.selection;
            reply.target = r.target;
            reply.time = r.time;
            reply.property = r.property;
            if (r.target == targets)
            {
                const Atom list[] = { targets, utf8, textPlain };
                XChangeProperty(d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace, (const unsigned char*) list, 3);
            }
            else if (r.target == utf8 || r.target == textPlain)
                XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                                (const unsigned char*) text.data(), (int) text.size());
            else
                reply.property = None;
            XSendEvent(d, r.requestor, False, 0, (XEvent*) &reply);
            XFlush(d);
        }
    }
}

// The bench's own connection: types, taps, and watches mousepad's pixels.
class BenchScreen
{
public:
    explicit BenchScreen(const std::string& name) : display(XOpenDisplay(name.c_str())) { XSetErrorHandler(ignoreErrors); }
    ~BenchScreen()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }

    void tap(KeySym k)
    {
        const KeyCode code = XKeysymToKeycode(display, k);
        XTestFakeKeyEvent(display, code, True, 0);
        XTestFakeKeyEvent(display, code, False, 0);
        XFlush(display);
    }

    std::vector<char> pixels(Window window, int x, int y, int w, int h)
    {
        std::vector<char> out;
        XImage* image = XGetImage(display, window, x, y, (unsigned) w, (unsigned) h, AllPlanes, ZPixmap);
        if (image == nullptr)
            return out;
        out.assign(image->data, image->data + image->bytes_per_line * image->height);
        XDestroyImage(image);
        return out;
    }

    // Milliseconds from `start` until the region differs from `before`; -1 after 10 s.
    double untilChanged(Window window, int x, int y, int w, int h, const std::vector<char>& before, Clock::time_point start)
    {
        while (millisecondsSince(start) < 10000)
        {
            if (pixels(window, x, y, w, h) != before)
                return millisecondsSince(start);
            usleep(300);
        }
        return -1;
    }

    // Milliseconds from `start` until a window of the process maps; -1 after 10 s.
    double untilWindowOf(pid_t pid, Clock::time_point start)
    {
        const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
        while (millisecondsSince(start) < 10000)
        {
            while (XPending(display) > 0)
            {
                XEvent e;
                XNextEvent(display, &e);
                if (e.type != MapNotify)
                    continue;
                if (windowPid(e.xmap.window, pidAtom) == pid)
                    return millisecondsSince(start);
            }
            usleep(300);
        }
        return -1;
    }

    pid_t windowPid(Window w, Atom pidAtom)
    {
        // The frame the window manager adds holds the client one level down.
        std::vector<Window> candidates { w };
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, w, &root, &parent, &children, &count) && children != nullptr)
        {
            candidates.insert(candidates.end(), children, children + count);
            XFree(children);
        }
        for (const auto c : candidates)
        {
            Atom type;
            int format;
            unsigned long n, left;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, c, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &left, &data) == Success
                && data != nullptr)
            {
                const pid_t p = (pid_t) *(const unsigned long*) data;
                XFree(data);
                if (n == 1)
                    return p;
            }
        }
        return 0;
    }

    Display* display;
};

struct Figures
{
    std::vector<double> polygladeSelection, polygladeCopy, floor, floorQt, bubble, service;
};
}

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    juce::ScopedJuceInitialiser_GUI juce;

    polyglade::test::TemporaryFolder home;
    polyglade::test::ServiceProcess service;
    if (!service.started())
    {
        std::fprintf(stderr, "the local service did not start\n");
        return 1;
    }
    X11Desktop desktop(true);
    if (!desktop.ready())
    {
        std::fprintf(stderr, "Xvfb with openbox could not be started\n");
        return 1;
    }
    // No blinking text cursor: it would count as a change of the text.
    home.file(".config/gtk-3.0/settings.ini").create();
    home.file(".config/gtk-3.0/settings.ini").replaceWithText("[Settings]\ngtk-cursor-blink=false\n");
    const auto homeEnv = "HOME=" + home.folder().getFullPathName().toStdString();

    BenchScreen screen(desktop.displayName());
    Figures figures;

    // The service's own time for the sentence: detection and translation, as the program asks.
    const std::string key = "k8DnJ0e2DWB1sCjYJZTBj9t3PdViLGWEPjrrJ6jt-5hJVGahCB-ojrmu_0PX_GfKJJ6Tbi-_ypLNXYaSdjhV3_";
    const auto q = polyglade::test::encodeLikeClient(sentence);
    for (int i = 0; i < runs + 2; ++i)
    {
        const auto start = Clock::now();
        service.get("/ajax/services/language/detect?v=1.0&key=" + key + "&q=" + q);
        service.get("/ajax/services/language/translate?v=1.0&key=" + key + "&q=" + q + "&langpair=en%7Ces");
        if (i >= 2)
            figures.service.push_back(millisecondsSince(start));
    }

    const pid_t floorPid = fork();
    if (floorPid == 0)
        floorProgram(desktop.displayName());

    auto startProgram = [&](bool substitute)
    {
        const auto host = "127.0.0.1:" + juce::String(service.portNumber());
        namespace Keys = polyglade::SettingsKeys;
        home.file("Documents/Polyglade").createDirectory();
        polyglade::test::writeSettingsFile(home.file("Documents/Polyglade/Settings.txt"), {
            { Keys::showInfoAtStart, "0" }, { Keys::useGoogleDictionary, "0" },
            { Keys::substituteSelectedTextWithTranslation, substitute ? "1" : "0" },
            { Keys::copyTranslatedTextToClipboard, "0" },
            { Keys::sourceLanguageKey, "en" }, { Keys::targetLanguageKey, "es" },
            { Keys::translationServiceHost, host }, { Keys::dictionaryServiceHost, host },
            { Keys::updateServerHost, host } });
        const pid_t pid = desktop.start({ POLYGLADE_PROGRAM }, { homeEnv });
        desktop.run("timeout 60 xdotool search --sync --name '^POLYGLADE_SELECTION$' >/dev/null 2>&1");
        juce::Thread::sleep(800);
        return pid;
    };

    // mousepad (GTK) publishes its selection as PRIMARY, so the program reads it from there;
    // featherpad (Qt) does not after select-all, so the program copies it through the clipboard.
    struct Editor
    {
        Window window = 0;
        std::string id;
        int width = 0, height = 0;
    };
    auto startEditor = [&](const std::string& name)
    {
        const auto document = home.file(juce::String(name) + ".txt");
        document.replaceWithText({});
        desktop.start({ name, document.getFullPathName().toStdString() },
                      { homeEnv, "NO_AT_BRIDGE=1", "QT_ACCESSIBILITY=0", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent" });
        Editor e;
        e.id = desktop.run("xdotool search --sync --onlyvisible --class " + name + " 2>/dev/null | head -1");
        e.id.erase(e.id.find_last_not_of("\n") + 1);
        e.window = (Window) std::stoul(e.id);
        XWindowAttributes attributes {};
        XGetWindowAttributes(screen.display, e.window, &attributes);
        // The upper half of the window: the lines of text the sentence is on.
        e.width = attributes.width;
        e.height = attributes.height / 2;
        return e;
    };
    const auto mousepad = startEditor("mousepad");
    const auto featherpad = startEditor("featherpad");

    auto prepare = [&](const Editor& editor)
    {
        desktop.run("xdotool windowactivate --sync " + editor.id + " key ctrl+a BackSpace");
        desktop.run(std::string("xdotool type --delay 2 '") + sentence + "'");
        desktop.run("xdotool key ctrl+a");
        desktop.run("xdotool mousemove --window " + editor.id + " 300 250");
        juce::Thread::sleep(400);
    };

    auto measure = [&](const Editor& editor, KeySym hotkey, std::vector<double>& into)
    {
        for (int i = 0; i < runs; ++i)
        {
            prepare(editor);
            const auto before = screen.pixels(editor.window, 0, 0, editor.width, editor.height);
            const auto start = Clock::now();
            screen.tap(hotkey);
            const double ms = screen.untilChanged(editor.window, 0, 0, editor.width, editor.height, before, start);
            if (ms >= 0)
                into.push_back(ms);
            juce::Thread::sleep(700); // the program restores the clipboard after the paste
        }
    };

    // Both in the same run, taking turns, so a busy moment of the machine hits both.
    const pid_t program = startProgram(true);
    for (int round = 0; round < 2; ++round)
    {
        measure(mousepad, XK_F9, figures.floor);
        measure(mousepad, XK_Super_L, figures.polygladeSelection);
        measure(featherpad, XK_F9, figures.floorQt);
        measure(featherpad, XK_Super_L, figures.polygladeCopy);
    }
    desktop.stop(program);

    // The bubble: from the tap to the program's window mapping.
    const pid_t bubbleProgram = startProgram(false);
    XSelectInput(screen.display, DefaultRootWindow(screen.display), SubstructureNotifyMask);
    for (int i = 0; i < runs; ++i)
    {
        prepare(mousepad);
        desktop.run("xdotool key Escape"); // closes a bubble still shown
        juce::Thread::sleep(300);
        while (XPending(screen.display) > 0)
        {
            XEvent e;
            XNextEvent(screen.display, &e);
        }
        const auto start = Clock::now();
        screen.tap(XK_Super_L);
        const double ms = screen.untilWindowOf(bubbleProgram, start);
        if (ms >= 0)
            figures.bubble.push_back(ms);
        juce::Thread::sleep(500);
    }
    desktop.stop(bubbleProgram);
    polyglade::test::stopProcess(floorPid);

    const double floorMs = median(figures.floor);
    const double serviceMs = median(figures.service);
    const double selectionMs = median(figures.polygladeSelection);
    const double copyMs = median(figures.polygladeCopy);
    const double floorQtMs = median(figures.floorQt);
    std::printf("Selection capture on X11 (Xvfb + openbox), hotkey tap to the editor's text changing,\n"
                "medians of %d runs each\n", runs * 2);
    std::printf("  service alone, detection + translation over HTTP   %7.1f ms\n", serviceMs);
    std::printf("  mousepad   floor (XTest copy, transform, paste)     %7.1f ms  (%zu runs)\n", floorMs, figures.floor.size());
    std::printf("  mousepad   Polyglade, selection read from PRIMARY   %7.1f ms  (%zu runs)\n", selectionMs,
                figures.polygladeSelection.size());
    std::printf("  featherpad floor (XTest copy, transform, paste)     %7.1f ms  (%zu runs)\n", floorQtMs,
                figures.floorQt.size());
    std::printf("  featherpad Polyglade, copied through the clipboard  %7.1f ms  (%zu runs)\n", copyMs,
                figures.polygladeCopy.size());
    std::printf("  mousepad   Polyglade, hotkey to bubble              %7.1f ms  (%zu runs)\n", median(figures.bubble),
                figures.bubble.size());
    // The goal: at most 1.5 times the floor, plus the service's own time.
    if (floorMs > 0)
        std::printf("  mousepad   (Polyglade - service) / floor = %.2f   Polyglade / (floor + service) = %.2f  (goal: first <= 1.5)\n",
                    (selectionMs - serviceMs) / floorMs, selectionMs / (floorMs + serviceMs));
    if (floorQtMs > 0)
        std::printf("  featherpad (Polyglade - service) / floor = %.2f   Polyglade / (floor + service) = %.2f  (goal: first <= 1.5)\n",
                    (copyMs - serviceMs) / floorQtMs, copyMs / (floorQtMs + serviceMs));
    return 0;
}
