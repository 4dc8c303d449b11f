#include <juce_gui_basics/juce_gui_basics.h>
#include "capture/x11/X11CaptureBackend.h"
#include "capture/CaptureSequence.h"
#include "capture/x11/X11Clipboard.h"
#include "capture/x11/X11EventLoop.h"
#include "capture/KeyboardRules.h"
#include "capture/x11/X11KeyCodes.h"
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace polyglade
{
namespace
{
bool contains(const std::vector<KeyCode>& codes, KeyCode code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

bool keyIsDown(const char (&keys)[32], KeyCode code)
{
    return (keys[code / 8] & (1 << (code % 8))) != 0;
}

// Runs `task` on the loop and hands back its result, or `fallback` when it did not run in
// time; the result lives in shared storage so a late task writes nowhere it should not.
template <typename T>
T ask(x11::X11EventLoop& loop, std::function<T()> task, T fallback, int timeoutMs)
{
    auto result = std::make_shared<T>(fallback);
    if (!loop.call([result, task = std::move(task)] { *result = task(); }, timeoutMs))
        return fallback;
    return *result;
}
}

X11CaptureBackend::X11CaptureBackend()
    : eventLoop(std::make_unique<x11::X11EventLoop>()),
      selections(std::make_unique<x11::X11Clipboard>(*eventLoop)),
      loop(*eventLoop),
      clipboard(*selections)
{
    showMessage = [](const juce::String& text)
    {
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Polyglade", text);
    };
    toMessageThread = [](std::function<void()> function) { juce::MessageManager::callAsync(std::move(function)); };
}

X11CaptureBackend::~X11CaptureBackend()
{
    remove();
}

unsigned long X11CaptureBackend::selectionWindow() const
{
    return clipboard.window();
}

juce::String X11CaptureBackend::grabRefusedMessage(int virtualKey)
{
    juce::String key = x11::keyNameForVirtualKey(virtualKey);
    if (virtualKey == vk::applications)
        key = juce::translate(juce::String::fromUTF8("Men\xc3\xbc"));
    // Through the interface translation; where it has no entry, the German text shows.
    return juce::translate(juce::String::fromUTF8(
               "Die Schnelltaste \"%1\" wird schon von einem anderen Programm verwendet. Auf der Seite \"%2\" "
               "k\xc3\xb6nnen Sie eine andere w\xc3\xa4hlen."))
        .replace("%1", key)
        .replace("%2", juce::translate("Einstellungen"));
}

void X11CaptureBackend::onMessageThread(std::function<void()> function)
{
    auto guard = live;
    toMessageThread([guard, function = std::move(function)]
    {
        if (*guard)
            function();
    });
}

bool X11CaptureBackend::install(juce::Component& mainWindowComponent, KeyboardRules& keyboardRules,
                                CaptureSequence& captureSequence, CaptureState& captureState, Callbacks cb)
{
    if (installed)
        return true;

    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* session = std::getenv("XDG_SESSION_TYPE");
    if ((wayland != nullptr && *wayland != 0) || (session != nullptr && juce::String(session) == "wayland"))
        showMessage(juce::translate(juce::String::fromUTF8(
            "Unter Wayland funktioniert die \xc3\x9c" "bersetzung nur in X11-Anwendungen.")));

    // The loop's thread calls these from its start on: they are in place before it runs.
    loop.onEvent = [this](XEvent& event) { onXEvent(event); };
    loop.onIdle = [this] { return onIdle(); };
    clipboard.onOwnerChange = [this](Atom selection, ::Window owner) { onOwnerChange(selection, owner); };
    clipboard.onTextServed = [this]
    {
        if (pasteWaiting.exchange(false))
            onMessageThread([this] { sequence->pasteConsumed(); });
    };

    if (!loop.open(displayName.isEmpty() ? nullptr : displayName.toRawUTF8()))
        return false;
    display = loop.display();

    const bool ready = ask<bool>(loop, [this]
    {
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display, &event, &error, &major, &minor) || !clipboard.initialise())
            return false;
        XkbSetDetectableAutoRepeat(display, True, nullptr);

        readModifiers();
        escapeCodes = keyCodesFor(vk::escape);
        probeDisplay = XOpenDisplay(DisplayString(display));
        if (probeDisplay != nullptr)
            x11::keepErrorsOf(probeDisplay);
        return true;
    }, false, 5000);

    if (!ready)
    {
        loop.close();
        display = nullptr;
        return false;
    }

    mainComponent = &mainWindowComponent;
    rules = &keyboardRules;
    sequence = &captureSequence;
    state = &captureState;
    callbacks = std::move(cb);
    *live = true;
    installed = true;
    loopAlive = true;

    // The hotkey in force once start-up has set it (hotkeyChanged); if nobody does, the
    // one the rules hold.
    onMessageThread([this]
    {
        if (requestedHotkey == 0)
            hotkeyChanged(rules->hotkeyCode);
    });
    return true;
}

void X11CaptureBackend::remove()
{
    if (!installed)
        return;
    *live = false;
    installed = false;
    {
        // A watchdog waiting for its probe, which the message thread will not answer now.
        std::lock_guard<std::mutex> lock(probeMutex);
        if (pendingProbe)
            pendingProbe->signal();
    }
    loop.call([this]
    {
        ungrabKeys(hotkeyCodes);
        ungrabKeys(escapeCodes);
        hotkeyCodes.clear();
        if (busyWindow != 0)
            XDestroyWindow(display, busyWindow);
        busyWindow = 0;
        clipboard.shutdown();
        if (probeDisplay != nullptr)
        {
            x11::forgetErrorsOf(probeDisplay);
            XCloseDisplay(probeDisplay);
            probeDisplay = nullptr;
        }
        XSync(display, False);
    }, 3000);
    loop.close();
    // With the loop's connection gone (the server dropped it) the task above never ran; the
    // probe's own connection still works and, the loop being over, nobody else holds it.
    if (probeDisplay != nullptr)
    {
        x11::forgetErrorsOf(probeDisplay);
        XCloseDisplay(probeDisplay);
        probeDisplay = nullptr;
    }
    display = nullptr;
    grabbed = false;
}

// ---- Keys ----

std::vector<KeyCode> X11CaptureBackend::keyCodesFor(int virtualKey) const
{
    std::vector<KeyCode> codes;
    auto add = [&](int key)
    {
        const auto code = keyCodeFor(key);
        if (code != 0 && !contains(codes, code))
            codes.push_back(code);
    };
    add(virtualKey);
    // The right Super key is the left one for the hotkey.
    if (virtualKey == vk::leftWindows)
        add(vk::rightWindows);
    return codes;
}

KeyCode X11CaptureBackend::keyCodeFor(int virtualKey) const
{
    if (virtualKey >= x11::unnamedKeyBase)
        return (KeyCode) (virtualKey - x11::unnamedKeyBase);
    const auto keySym = x11::keySymForVirtualKey(virtualKey);
    return keySym == NoSymbol ? 0 : XKeysymToKeycode(display, keySym);
}

int X11CaptureBackend::virtualKeyFor(KeyCode code) const
{
    const auto keySym = XkbKeycodeToKeysym(display, code, 0, 0);
    const int key = x11::virtualKeyForKeySym(keySym);
    return key != 0 ? key : x11::unnamedKeyBase + code;
}

bool X11CaptureBackend::grabKeys(const std::vector<KeyCode>& codes)
{
    const ::Window root = DefaultRootWindow(display);
    const unsigned int lock[] = { 0, LockMask, numLockMask, LockMask | numLockMask };
    bool all = true;
    for (const auto code : codes)
    {
        loop.takeLastError();
        for (const auto mask : lock)
            XGrabKey(display, code, mask, root, False, GrabModeAsync, GrabModeAsync);
        XSync(display, False);
        if (loop.takeLastError() != 0)
            all = false;
    }
    return all;
}

void X11CaptureBackend::ungrabKeys(const std::vector<KeyCode>& codes)
{
    if (display == nullptr || !loop.connectionAlive())
        return;
    const ::Window root = DefaultRootWindow(display);
    const unsigned int lock[] = { 0, LockMask, numLockMask, LockMask | numLockMask };
    for (const auto code : codes)
        for (const auto mask : lock)
            XUngrabKey(display, code, mask, root);
}

void X11CaptureBackend::regrabHotkey(int virtualKey)
{
    ungrabKeys(hotkeyCodes);
    hotkey = virtualKey;
    hotkeyCodes = keyCodesFor(virtualKey);
    const bool ok = !hotkeyCodes.empty() && grabKeys(hotkeyCodes);
    // A grab refused for some of the keys (another program has them) keeps the others.
    grabbed = !hotkeyCodes.empty() && (ok || hotkeyCodes.size() > 1);
    grabLost = false;
    if (!ok && refusedReported != virtualKey)
    {
        refusedReported = virtualKey;
        const auto message = grabRefusedMessage(virtualKey);
        onMessageThread([this, message] { showMessage(message); });
    }
}

void X11CaptureBackend::hotkeyChanged(int virtualKey)
{
    if (!installed)
        return;
    requestedHotkey = virtualKey;
    loop.post([this, virtualKey] { regrabHotkey(virtualKey); });
}

void X11CaptureBackend::escapeWanted(bool wanted)
{
    if (!installed)
        return;
    mainTopLevel = 0;
    loop.post([this, wanted]
    {
        if (wanted == escapeGrabbed)
            return;
        if (wanted)
            grabKeys(escapeCodes);
        else
            ungrabKeys(escapeCodes);
        escapeGrabbed = wanted;
    });
}

void X11CaptureBackend::withGrabsAway(const std::function<void()>& inject)
{
    ungrabKeys(hotkeyCodes);
    if (escapeGrabbed)
        ungrabKeys(escapeCodes);
    inject();
    XSync(display, False);
    grabKeys(hotkeyCodes);
    if (escapeGrabbed)
        grabKeys(escapeCodes);
}

void X11CaptureBackend::endActiveGrab()
{
    if (activeGrabCode == 0)
        return;
    XUngrabKeyboard(display, CurrentTime);
    // The hotkey is still held, but its release will not come through the grab any more:
    // it is watched for in the key map instead.
    if (contains(hotkeyCodes, activeGrabCode))
        watchedCode = activeGrabCode;
    activeGrabCode = 0;
}

void X11CaptureBackend::readModifiers()
{
    // NumLock's modifier bit, so the grab holds with NumLock on as well; and every key that
    // is a modifier, to let go of while the program types.
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    modifierCodes.clear();
    if (XModifierKeymap* map = XGetModifierMapping(display))
    {
        for (int m = 0; m < 8 * map->max_keypermod; ++m)
        {
            const KeyCode code = map->modifiermap[m];
            if (code == 0)
                continue;
            if (code == numLock)
                numLockMask = 1u << (m / map->max_keypermod);
            if (!contains(modifierCodes, code))
                modifierCodes.push_back(code);
        }
        XFreeModifiermap(map);
    }
}

void X11CaptureBackend::fakeKeys(const std::vector<KeyEvent>& events, bool releaseHeldModifiers)
{
    std::vector<KeyCode> codes;
    for (const auto& e : events)
        codes.push_back(keyCodeFor(e.virtualKey));

    char down[32] = {};
    XQueryKeymap(display, down);

    // Modifiers the user still holds would change the keys (Super+Ctrl+C is not a copy).
    std::vector<KeyCode> held;
    if (releaseHeldModifiers)
        for (const auto code : modifierCodes)
            if (keyIsDown(down, code) && !contains(codes, code) && !contains(held, code))
                held.push_back(code);

    // A key still held on the device that injects (a test's XTest keyboard) takes no second
    // press: it is let go first, so the press arrives.

    auto type = [&]
    {
        for (const auto code : held)
            XTestFakeKeyEvent(display, code, False, CurrentTime);
        for (size_t i = 0; i < events.size(); ++i)
        {
            if (codes[i] == 0)
                continue;
            if (!events[i].release && keyIsDown(down, codes[i]) && !contains(held, codes[i]))
                XTestFakeKeyEvent(display, codes[i], False, CurrentTime);
            XTestFakeKeyEvent(display, codes[i], events[i].release ? False : True, CurrentTime);
        }
        for (const auto code : held)
            XTestFakeKeyEvent(display, code, True, CurrentTime);
    };

    // Pressing a held hotkey again must not reach the program's own grab.
    const bool touchesHotkey = std::any_of(held.begin(), held.end(), [&](KeyCode c) { return contains(hotkeyCodes, c); });
    if (touchesHotkey)
        withGrabsAway(type);
    else
    {
        type();
        XFlush(display);
    }
}

void X11CaptureBackend::replay(KeyCode code, bool press)
{
    if (press)
        pressesReplayed.insert(code);
    else if (pressesReplayed.erase(code) == 0)
        return; // the application never saw the press: a lone release means nothing to it
    endActiveGrab();
    withGrabsAway([&] { XTestFakeKeyEvent(display, code, press ? True : False, CurrentTime); });
}

void X11CaptureBackend::handleKey(int virtualKey, KeyKind kind, Origin origin, KeyCode code)
{
    if (rules == nullptr)
        return;
    const bool swallow = rules->onKeyEvent(virtualKey, kind, origin != Origin::injected);
    if (origin == Origin::grab && !swallow && kind != KeyKind::other)
        loop.post([this, code, kind] { replay(code, kind == KeyKind::press); });
}

void X11CaptureBackend::postCommand(CaptureCommand command, int parameter)
{
    onMessageThread([this, command, parameter] { sequence->handleCommand(command, parameter); });
}

void X11CaptureBackend::injectKeys(const std::vector<KeyEvent>& events)
{
    if (!installed)
        return;
    loop.post([this, events]
    {
        endActiveGrab();
        withGrabsAway([&] { fakeKeys(events, false); });
        // The rules see what was injected, as a keyboard hook would.
        for (const auto& e : events)
        {
            const int key = e.virtualKey;
            const auto kind = e.release ? KeyKind::release : KeyKind::press;
            onMessageThread([this, key, kind] { handleKey(key, kind, Origin::injected, 0); });
        }
    });
}

void X11CaptureBackend::sendKeys(const std::vector<KeyEvent>& events)
{
    if (!installed)
        return;
    if (events.size() == 1 && events.front().virtualKey == vk::marker)
    {
        // The watchdog's probe: the event thread answers if its connection and the grab
        // still hold, and the rules see the marker as they would see a key.
        loop.post([this]
        {
            XSync(display, False);
            if (!loop.connectionAlive())
                return;
            if (grabbed && !grabStillHeld())
            {
                grabLost = true;
                return;
            }
            onMessageThread([this] { handleKey(vk::marker, KeyKind::press, Origin::injected, 0); });
        });
        return;
    }
    loop.post([this, events] { fakeKeys(events, true); });
}

bool X11CaptureBackend::grabStillHeld()
{
    if (probeDisplay == nullptr || hotkeyCodes.empty())
        return true;
    // Somebody else's grab attempt fails while ours is in place.
    const ::Window root = DefaultRootWindow(probeDisplay);
    x11::takeLastErrorOf(probeDisplay);
    XGrabKey(probeDisplay, hotkeyCodes.front(), 0, root, False, GrabModeAsync, GrabModeAsync);
    XSync(probeDisplay, False);
    if (x11::takeLastErrorOf(probeDisplay) != 0)
        return true;
    XUngrabKey(probeDisplay, hotkeyCodes.front(), 0, root);
    XSync(probeDisplay, False);
    return false;
}

// ---- Events on the loop thread ----

void X11CaptureBackend::onXEvent(_XEvent& event)
{
    if (clipboard.handleEvent(event))
        return;
    if (event.type == KeyPress || event.type == KeyRelease)
    {
        const auto code = (KeyCode) event.xkey.keycode;
        const bool press = event.type == KeyPress;
        if (press && activeGrabCode == 0 && (contains(hotkeyCodes, code) || (escapeGrabbed && contains(escapeCodes, code))))
            activeGrabCode = code;
        else if (!press && code == activeGrabCode)
            activeGrabCode = 0;
        // A release the server sent before the grab ended is still in the queue after it: it
        // is the release the key map was to be watched for, and must not come twice.
        if (!press && code == watchedCode)
            watchedCode = 0;
        const int key = virtualKeyFor(code);
        const auto kind = press ? KeyKind::press : KeyKind::release;
        onMessageThread([this, key, kind, code] { handleKey(key, kind, Origin::grab, code); });
        return;
    }
    if (event.type == MappingNotify)
    {
        XRefreshKeyboardMapping(&event.xmapping);
        if (event.xmapping.request == MappingModifier)
            readModifiers();
        if (event.xmapping.request == MappingKeyboard && hotkey != 0)
        {
            ungrabKeys(escapeCodes);
            escapeCodes = keyCodesFor(vk::escape);
            if (escapeGrabbed)
                grabKeys(escapeCodes);
            regrabHotkey(hotkey);
        }
    }
}

int X11CaptureBackend::onIdle()
{
    int sleepMs = 1000;
    if (watchedCode != 0)
    {
        char keys[32] = {};
        XQueryKeymap(display, keys);
        if (!keyIsDown(keys, watchedCode))
        {
            const int key = virtualKeyFor(watchedCode);
            watchedCode = 0;
            onMessageThread([this, key] { handleKey(key, KeyKind::release, Origin::watch, 0); });
        }
        else
            sleepMs = 10;
    }
    if (busyWindow != 0 && busyUntil != x11::X11EventLoop::Clock::time_point {})
    {
        const auto now = x11::X11EventLoop::Clock::now();
        if (now >= busyUntil)
        {
            XUnmapWindow(display, busyWindow);
            XFlush(display);
            busyUntil = {};
        }
        else
            sleepMs = std::min<int>(sleepMs, (int) std::chrono::duration_cast<std::chrono::milliseconds>(busyUntil - now).count() + 1);
    }
    return sleepMs;
}

void X11CaptureBackend::onOwnerChange(XId selection, XId owner)
{
    if (selection != clipboard.clipboardAtom())
        return;
    // After Ctrl+C the next owner that is not the program is the application's copy.
    const bool copy = owner != None && owner != clipboard.window() && copyImportant.exchange(false);
    const auto under = copy ? (WindowId) topLevelUnderPointer() : WindowId {};

    // What the capture will ask next, found here on the way: every question the message
    // thread does not have to send back to this thread is a wake-up saved.
    Hints hints;
    hints.foreground = (WindowId) topLevelOf(focusWindow());
    if (owner != None && owner == clipboard.window())
        hints.text = clipboard.ownedText();
    else if (copy)
        hints.text = clipboard.readText(clipboard.clipboardAtom(), clipboardTimeoutMs, false);

    onMessageThread([this, copy, under, hints]
    {
        if (copy)
            sequence->onCopySeen(under);
        current = hints;
        sequence->onClipboardNotification({});
        current = {};
    });
}

// ---- Windows ----

::Window X11CaptureBackend::topLevelOf(::Window window) const
{
    const ::Window root = DefaultRootWindow(display);
    while (window != 0 && window != root)
    {
        ::Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count))
            return 0;
        if (children != nullptr)
            XFree(children);
        if (parent == root)
            return window;
        window = parent;
    }
    return 0;
}

::Window X11CaptureBackend::topLevelUnderPointer() const
{
    ::Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return child;
}

::Window X11CaptureBackend::focusWindow() const
{
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus == PointerRoot ? 0 : focus;
}

WindowId X11CaptureBackend::foregroundWindow()
{
    if (!installed)
        return 0;
    if (current.foreground)
        return *current.foreground;
    return ask<WindowId>(loop, [this] { return (WindowId) topLevelOf(focusWindow()); }, 0, 1000);
}

WindowId X11CaptureBackend::mainWindow()
{
    if (!installed || mainComponent == nullptr)
        return 0;
    const auto handle = (::Window) (std::uintptr_t) mainComponent->getWindowHandle();
    if (handle == 0)
        return 0;
    // Looked up again whenever the window is shown or hidden (a window manager may frame it).
    if (handle == mainHandle && mainTopLevel != 0)
        return mainTopLevel;
    mainHandle = handle;
    mainTopLevel = ask<WindowId>(loop, [this, handle] { return (WindowId) topLevelOf(handle); }, 0, 1000);
    return mainTopLevel;
}

bool X11CaptureBackend::mainWindowInFront()
{
    const auto main = mainWindow();
    return main != 0 && foregroundWindow() == main;
}

bool X11CaptureBackend::bubbleVisible()
{
    return callbacks.bubbleVisible && callbacks.bubbleVisible();
}

WindowId X11CaptureBackend::resolveTarget(WindowId foreground, bool& reader)
{
    reader = false;
    return foreground;
}

void X11CaptureBackend::raiseWindow(juce::Component& window)
{
    const auto handle = (::Window) (std::uintptr_t) window.getWindowHandle();
    if (!installed || handle == 0)
        return;
    loop.post([this, handle]
    {
        // Under a window manager only it may bring a window forward: ask it as a pager
        // would (source 2), which focus-stealing rules let through.
        const ::Window root = DefaultRootWindow(display);
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = handle;
        event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XRaiseWindow(display, handle);
        XFlush(display);
    });
}

void X11CaptureBackend::openDocument(const juce::File& file)
{
    // The path goes to xdg-open as one argument, never through a shell.
    const std::string path = file.getFullPathName().toStdString();
    std::thread([path]
    {
        pid_t pid = 0;
        const char* argv[] = { "xdg-open", path.c_str(), nullptr };
        if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0)
            waitpid(pid, nullptr, 0);
    }).detach();
}

// ---- Clipboard ----

bool X11CaptureBackend::prepareClipboardWatch()
{
    return installed && loop.connectionAlive();
}

juce::String X11CaptureBackend::clipboardText()
{
    if (!installed)
        return {};
    if (current.text)
        return *current.text;
    return ask<juce::String>(loop, [this] { return clipboard.readText(clipboard.clipboardAtom(), clipboardTimeoutMs); },
                             {}, clipboardTimeoutMs * 4);
}

void X11CaptureBackend::setClipboardText(const juce::String& text)
{
    if (!installed)
        return;
    pasteWaiting = false;
    // Not waited for: whatever the program asks or types next is queued behind it.
    const auto contents = x11::X11Clipboard::textContents(text);
    loop.post([this, contents] { clipboard.own(contents); });
}

void X11CaptureBackend::setClipboardTextForPaste(const juce::String& text)
{
    setClipboardText(text);
    pasteWaiting = true;
}

ClipboardContents X11CaptureBackend::saveClipboard()
{
    if (!installed)
        return {};
    if (prefetchedSave)
    {
        auto saved = std::move(*prefetchedSave);
        prefetchedSave.reset();
        return saved;
    }
    return ask<ClipboardContents>(loop, [this] { return clipboard.saveAll(clipboardTimeoutMs); }, {},
                                  clipboardTimeoutMs * 30);
}

void X11CaptureBackend::restoreClipboard(const ClipboardContents& contents)
{
    if (!installed)
        return;
    pasteWaiting = false;
    loop.post([this, contents] { clipboard.own(contents); });
}

void X11CaptureBackend::setCopyImportant(bool important)
{
    copyImportant = important;
}

bool X11CaptureBackend::primaryTrusted(::Window owner, ::Window focus) const
{
    // Window ids carry their client in the bits outside the resource mask.
    const auto mask = ((_XPrivDisplay) display)->private4;
    if ((owner & ~mask) != (focus & ~mask))
        return false;
    // Qt keeps PRIMARY when its selection goes away, so what it holds there may be stale.
    char* name = nullptr;
    bool trusted = true;
    if (XFetchName(display, owner, &name) && name != nullptr)
    {
        trusted = juce::String(name).startsWith("Qt Selection Owner") == false;
        XFree(name);
    }
    return trusted;
}

bool X11CaptureBackend::readSelectionWithoutCopy(juce::String& text, WindowId& window)
{
    if (!installed || !selectionWithoutCopy)
        return false;
    struct Result
    {
        juce::String text;
        WindowId window = 0;
        std::optional<ClipboardContents> saved;
    };
    prefetchedSave.reset();
    auto result = ask<Result>(loop, [this]
    {
        Result r;
        const ::Window owner = XGetSelectionOwner(display, XA_PRIMARY);
        const ::Window focus = focusWindow();
        if (owner != None && owner != clipboard.window() && focus != None && primaryTrusted(owner, focus))
        {
            r.text = clipboard.readText(XA_PRIMARY, clipboardTimeoutMs);
            r.window = (WindowId) topLevelOf(focus);
        }
        // Without it the capture copies, and saves the user's clipboard first: done here
        // on the way, saving the message thread a second question.
        if (r.text.isEmpty())
            r.saved = clipboard.saveAll(clipboardTimeoutMs);
        return r;
    }, {}, clipboardTimeoutMs * 30);
    if (result.text.isEmpty())
    {
        prefetchedSave = std::move(result.saved);
        return false;
    }
    text = result.text;
    window = result.window;
    return true;
}

void X11CaptureBackend::setBusyCursor(WindowId, bool busy)
{
    if (!installed)
        return;
    loop.post([this, busy]
    {
        if (!busy)
        {
            if (busyWindow != 0)
                XUnmapWindow(display, busyWindow);
            busyUntil = {};
            XFlush(display);
            return;
        }
        // A pane without pixels over the application: the pointer shows the busy cursor
        // while it is over it, and the application's own cursor is back once it goes.
        const ::Window under = topLevelUnderPointer();
        if (under == 0)
            return;
        XWindowAttributes attributes {};
        if (!XGetWindowAttributes(display, under, &attributes))
            return;
        if (busyWindow == 0)
        {
            XSetWindowAttributes set {};
            set.override_redirect = True;
            set.cursor = XCreateFontCursor(display, XC_watch);
            busyWindow = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                       CWOverrideRedirect | CWCursor, &set);
        }
        XMoveResizeWindow(display, busyWindow, attributes.x, attributes.y, (unsigned) std::max(1, attributes.width),
                          (unsigned) std::max(1, attributes.height));
        XMapRaised(display, busyWindow);
        XFlush(display);
        busyUntil = x11::X11EventLoop::Clock::now() + std::chrono::milliseconds(busyCursorLimitMs);
    });
}

// ---- Watchdog ----

void X11CaptureBackend::sendProbe()
{
    if (!installed)
        return;
    auto handled = std::make_shared<juce::WaitableEvent>();
    {
        std::lock_guard<std::mutex> lock(probeMutex);
        pendingProbe = handled;
    }
    onMessageThread([this, handled]
    {
        sequence->injectMarkerKey();
        handled->signal();
    });
    // Like a message sent to a window: back once the program has handled it, but never
    // longer than a round, nor past the capture's removal.
    handled->wait(1500);
    std::lock_guard<std::mutex> lock(probeMutex);
    pendingProbe.reset();
}

bool X11CaptureBackend::hooksAlive()
{
    if (!installed)
        return true;
    const bool marker = state->keyboardAlive.exchange(false);
    return marker && loop.connectionAlive() && !grabLost;
}

void X11CaptureBackend::restartProgram()
{
    if (callbacks.restartProgram)
        callbacks.restartProgram();
}

std::unique_ptr<CaptureBackend> createCaptureBackend()
{
    return std::make_unique<X11CaptureBackend>();
}
}
