#include "capture/KeyboardRules.h"

namespace polyglade
{
KeyboardRules::KeyboardRules(KeyboardPlatform& p, CaptureState& s) : platform(p), state(s)
{
}

int KeyboardRules::hotkeyCodeForIndex(int hotkeyIndex)
{
    if (hotkeyIndex == 2)
        return vk::applications;
    if (hotkeyIndex >= 3 && hotkeyIndex <= 14)
        return hotkeyIndex + 109;
    return vk::leftWindows;
}

void KeyboardRules::reset()
{
    hotkeyHeld = comboUsed = swallowNextRelease = escapeHeld = false;
    passThroughCount = 0;
}

void KeyboardRules::setHotkeyDown(bool down)
{
    platform.setKeyDown(hotkeyCode, down);
}

bool KeyboardRules::onKeyEvent(int virtualKey, KeyKind kind, bool typedByUser)
{
    const int key = virtualKey == vk::rightWindows ? vk::leftWindows : virtualKey;
    const bool press = kind == KeyKind::press;
    const bool release = kind == KeyKind::release;
    const bool isHotkey = key == hotkeyCode;

    if (key == vk::marker)
    {
        state.keyboardAlive = true;
        return true;
    }

    if (key == vk::escape && release && escapeHeld)
    {
        escapeHeld = false;
        return true;
    }

    if (key == vk::escape && press)
    {
        const bool mainInFront = platform.mainWindowInFront();
        if (platform.bubbleVisible() || mainInFront)
        {
            escapeHeld = true;
            platform.postCommand(CaptureCommand::escape, mainInFront ? 1 : 0);
            return true;
        }
    }

    // Injected events are under way: let them through, keeping track of the hotkey. A key
    // the user lets go of faster than the injection arrives (E, then the hotkey) is not one
    // of them: counted, it would leave the injected hotkey release to end the combination,
    // and the user's own release would then read as a tap and start a capture. The user's
    // other keys pass as they are; the user's hotkey goes by the rules below.
    if (passThroughCount > 0 && typedByUser && !isHotkey)
        return false;
    if (passThroughCount > 0 && !typedByUser)
    {
        if (isHotkey && press)
        {
            hotkeyHeld = true;
            setHotkeyDown(true);
            return false;
        }
        --passThroughCount;
        if (isHotkey && release)
        {
            hotkeyHeld = false;
            setHotkeyDown(false);
        }
        return false;
    }

    if (!comboUsed && hotkeyHeld && press && !isHotkey)
    {
        comboUsed = true;
        if (key == vk::keyA)
        {
            platform.postCommand(CaptureCommand::openSettingsFile, 0);
            return true;
        }
        if (key == vk::space)
        {
            platform.postCommand(CaptureCommand::showMainWindow, 0);
            return true;
        }
        // The system gets the combination the user typed, e.g. the Windows key with E.
        passThroughCount = 2;
        platform.injectKeys({ keyPress(hotkeyCode), keyPress(virtualKey), keyRelease(hotkeyCode) });
        return true;
    }

    if (key == vk::space && hotkeyHeld && (press || release))
        return true;

    if (isHotkey && press)
    {
        if (hotkeyHeld || comboUsed)
            return true; // auto-repeat, or still held after a combination
        if (state.capturePending)
            swallowNextRelease = true;
        else
            hotkeyHeld = true;
        setHotkeyDown(true);
        return true;
    }

    if (isHotkey && release)
    {
        if (swallowNextRelease)
        {
            // The press set the down bit; a release that leaves it set would leave the
            // hotkey held in this thread's keyboard state for good.
            swallowNextRelease = false;
            setHotkeyDown(false);
            return true;
        }
        if (comboUsed)
        {
            comboUsed = false;
            hotkeyHeld = false;
            setHotkeyDown(false);
            return false;
        }
        state.capturePending = true;
        hotkeyHeld = false;
        setHotkeyDown(false);
        platform.postCommand(CaptureCommand::translateSelection, 0);
        return true;
    }

    return false;
}

void KeyboardRules::replayHotkeyTap()
{
    passThroughCount = 1;
    platform.injectKeys({ keyPress(hotkeyCode), keyRelease(hotkeyCode) });
}
}
