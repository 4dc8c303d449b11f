#pragma once
#include "capture/CapturePlatform.h"
#include <functional>
#include <windows.h>

namespace polyglade
{
// The Windows clipboard as the capture uses it: text in and out, every format saved as
// bytes and put back, and a text handed over by delayed rendering so that the program
// learns when the paste has read it. `owner` is the window that owns what is put there
// and receives WM_RENDERFORMAT.
class Win32Clipboard
{
public:
    explicit Win32Clipboard(HWND owner = nullptr) : owner(owner) {}

    void setOwner(HWND window) { owner = window; }

    juce::String text();
    bool setText(const juce::String& text);

    // The text is promised, not placed: it is rendered when a program asks for it, and
    // then `onRendered` runs with the reader's window (once; inside the reader's open
    // clipboard, so it must only queue work).
    bool setTextDelayed(const juce::String& text, std::function<void(HWND reader)> onRendered);
    // WM_RENDERFORMAT and WM_RENDERALLFORMATS of the owner window; true when handled.
    bool renderFormat(UINT format);
    bool renderAllFormats();
    bool hasPromisedText() const { return promised; }
    // The clipboard holds what this object last put there.
    bool ownsClipboard() const { return owner != nullptr && GetClipboardOwner() == owner; }

    ClipboardContents save();
    bool restore(const ClipboardContents& contents);

    // Opens the clipboard for `owner`, waiting a little while another program holds it,
    // and still answering messages that programs send meanwhile (a reader that holds the
    // clipboard open may be asking this program to render).
    static bool open(HWND owner, int timeoutMs = 1000);

    // The name a format is saved under: a registered format's name, or "#" and the number.
    static juce::String formatName(UINT format);
    static UINT formatFromName(const juce::String& name);

private:
    bool placeText(const juce::String& text);

    HWND owner = nullptr;
    bool promised = false;
    juce::String promisedText;
    std::function<void(HWND)> onPromisedRendered;
};
}
