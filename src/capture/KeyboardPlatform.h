#pragma once
#include <vector>

namespace polyglade
{
// Virtual-key codes of the keys the capture cares about. X11 maps its key symbols onto
// the same codes, so one set of rules serves both systems.
namespace vk
{
constexpr int control = 0x11;
constexpr int escape = 0x1B;
constexpr int space = 0x20;
constexpr int keyA = 0x41;
constexpr int keyC = 0x43;
constexpr int keyV = 0x56;
constexpr int leftWindows = 0x5B;
constexpr int rightWindows = 0x5C;
constexpr int applications = 0x5D;
constexpr int f1 = 0x70;
constexpr int f12 = 0x7B;
// An unassigned code the program injects to prove that its keyboard hook still runs.
constexpr int marker = 0xE8;
}

enum class KeyKind
{
    press,
    release,
    other // system-key events (Alt held): neither a press nor a release for the rules
};

// One injected key event: a virtual-key code, pressed or released.
struct KeyEvent
{
    int virtualKey = 0;
    bool release = false;

    bool operator==(const KeyEvent&) const = default;
};

inline KeyEvent keyPress(int virtualKey) { return { virtualKey, false }; }
inline KeyEvent keyRelease(int virtualKey) { return { virtualKey, true }; }

// What the keyboard rules hand to the message thread. The values are the window-message
// command ids the Windows side posts.
enum class CaptureCommand
{
    translateSelection = 0x8002,
    showMainWindow = 0x8003,
    openSettingsFile = 0x8004,
    escape = 0x8007 // parameter 1: the main window is in front; 0: close the bubble
};

// What the keyboard rules need of the system. The rules run inside the keyboard hook, so
// none of these may wait on anything.
class KeyboardPlatform
{
public:
    virtual ~KeyboardPlatform() = default;

    // Queues a command for the message thread; never runs it at once.
    virtual void postCommand(CaptureCommand command, int parameter) = 0;
    // Hands key events to the system as if typed, in one go.
    virtual void injectKeys(const std::vector<KeyEvent>& events) = 0;
    // Sets or clears a key's down bit in the keyboard state the rules' thread sees.
    virtual void setKeyDown(int virtualKey, bool down) = 0;
    virtual bool mainWindowInFront() = 0;
    virtual bool bubbleVisible() = 0;
};
}
