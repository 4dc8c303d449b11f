#pragma once
#include "capture/CapturePlatform.h"
#include "capture/x11/X11EventLoop.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <functional>
#include <optional>
#include <vector>

namespace polyglade::x11
{
// The X selections (CLIPBOARD, PRIMARY) on a connection of the program's own: owning
// CLIPBOARD with any set of targets and answering other programs' requests for them (large
// ones in pieces, INCR), reading a target from another owner (INCR included), and hearing
// of every change of owner through XFixes. Everything runs on the loop's thread.
class X11Clipboard
{
public:
    explicit X11Clipboard(X11EventLoop& loop);
    ~X11Clipboard();

    // Creates the window that owns and receives selections, and asks XFixes for owner
    // changes of CLIPBOARD and PRIMARY. False without XFixes.
    bool initialise();
    void shutdown();

    ::Window window() const { return ownerWindow; }
    Atom clipboardAtom() const { return clipboard; }

    // Takes CLIPBOARD with these contents (empty contents: gives it up if owned). Not
    // checked afterwards: a program that takes it later is heard of through XFixes.
    bool own(const ClipboardContents& contents);
    bool ownsClipboard() const;
    const ClipboardContents& ownedContents() const { return owned; }

    // The text of a selection: UTF8_STRING, else text/plain;charset=utf-8, else STRING.
    // Empty when it holds none or the owner does not answer in time.
    // `checkOwner` false: the caller knows another program owns it (saves two questions).
    juce::String readText(Atom selection, int timeoutMs, bool checkOwner = true);
    // The text of what the program owns itself.
    juce::String ownedText() const;
    // Every target the owner of CLIPBOARD offers, with its data, so it can be owned again
    // later as it was. What the program owns itself is returned as it is.
    ClipboardContents saveAll(int timeoutMs);

    struct Data
    {
        Atom type = 0;
        int format = 8;
        std::vector<unsigned char> bytes; // format 32: longs, as Xlib hands them over
    };
    std::optional<Data> read(Atom selection, Atom target, int timeoutMs);

    // Handles the event if it is about selections; true when it was.
    bool handleEvent(XEvent& event);

    // Text contents as the program owns them.
    static ClipboardContents textContents(const juce::String& text);
    // Name of a saved format: the target, with its type and format where they differ from
    // the target and 8.
    static juce::String formatName(const juce::String& target, const juce::String& type, int format);
    static void parseFormatName(const juce::String& name, juce::String& target, juce::String& type, int& format);

    // A selection got a new owner (or lost it: owner None).
    std::function<void(Atom selection, ::Window owner)> onOwnerChange;
    // Another program read a text target of what the program owns.
    std::function<void()> onTextServed;

    // Data above this size goes out in pieces (INCR).
    size_t incrementalThreshold = 256 * 1024;

private:
    Atom atom(const char* name) const;
    void answerRequest(const XSelectionRequestEvent& request);
    bool writeTarget(::Window requestor, Atom property, Atom target);
    void continueTransfers(const XPropertyEvent& event);
    Time serverTime();
    std::optional<Data> readProperty(Atom property, int timeoutMs);

    X11EventLoop& loop;
    Display* display = nullptr;
    ::Window ownerWindow = 0;
    Atom clipboard = 0, targets = 0, multiple = 0, timestamp = 0, incr = 0, utf8 = 0, textPlainUtf8 = 0, atomPair = 0,
         transferProperty = 0;
    int fixesEventBase = -1;
    Time ownedSince = CurrentTime;
    ClipboardContents owned;

    struct Transfer
    {
        ::Window requestor = 0;
        Atom property = 0;
        Atom type = 0;
        int format = 8;
        std::vector<unsigned char> data;
        size_t offset = 0;
        bool finished = false;
    };
    std::vector<Transfer> transfers;
};
}
