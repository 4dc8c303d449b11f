/*
 * Runs a selection capture on the message thread by saving the user's clipboard, posting a marker
 * and, once the marker arrives, sending Ctrl+C and taking the next clipboard text. Two timers
 * bound the wait: detection until the copy is seen, and the busy cursor's after that. The flags
 * `captureArmed` and `markerPending` choose how each clipboard notification is read.
 * `savedClipboard` and `restoreAfterPaste` decide when the user's content goes back. Every way a
 * capture ends either hands the text to the host or clears the pending state and restores the
 * clipboard.
 */
#include "capture/CaptureSequence.h"

namespace polyglade
{
CaptureSequence::CaptureSequence(CapturePlatform& p, CaptureHost& h, CaptureState& s, KeyboardRules& r,
                                 OneShotTimer& detection, OneShotTimer& cursorT)
    : platform(p), host(h), state(s), rules(r), detectionTimer(detection), cursorTimer(cursorT)
{
}

int CaptureSequence::handleCommand(CaptureCommand command, int parameter)
{
    switch (command)
    {
        case CaptureCommand::translateSelection:
            // Only the low 16 bits matter here. For example, parameter 0x10000 still counts as
            // started by the hotkey.
            return startCapture((parameter & 0xFFFF) == 0) ? 1 : 0;
        case CaptureCommand::showMainWindow:
            host.showAndRaiseMainWindow();
            return 1;
        case CaptureCommand::openSettingsFile:
            host.openSettingsFile();
            return 0;
        case CaptureCommand::escape:
            if (parameter == 0)
                host.closeBubble();
            else
                host.hideMainWindow();
            return 1;
    }
    return 0;
}

bool CaptureSequence::startCapture(bool fromHotkey)
{
    // A capture that cannot watch the clipboard also clears the pending flag, so a later tap can
    // start again.
    if (!platform.prepareClipboardWatch())
    {
        state.capturePending = false;
        return false;
    }

    // A translation that was put on the clipboard for a paste that never read it: the
    // user's content is still saved and goes back before anything else happens.
    if (restoreAfterPaste)
        restoreUserClipboard();

    hotkeyInitiated = fromHotkey;

    juce::String selection;
    WindowId window = 0;
    // While the detection timer runs, a capture through the clipboard is already under way, so the
    // direct read is skipped.
    if (!detectionTimer.isRunning() && platform.readSelectionWithoutCopy(selection, window) && selection.isNotEmpty())
    {
        // The clipboard is not touched on this way, so it only needs saving when the
        // translation is going to be put there.
        if (host.copyTranslatedTextToClipboard() || host.substituteSelectedTextWithTranslation())
            saveUserClipboard();
        captureArmed = false;
        markerPending = false;
        target = window;
        cursor = window;
        platform.setBusyCursor(cursor, true);
        handOver(selection, window);
        return true;
    }

    markerPending = true;
    captureArmed = true;
    // A running timer means an earlier start already saved the clipboard, which now may hold the
    // marker.
    if (detectionTimer.isRunning())
        detectionTimer.stop();
    else
        saveUserClipboard();
    detectionTimer.start(host.detectionTimeout());
    // The marker's own change notification is what leads on to sending the copy keys.
    platform.setClipboardText(captureMarker);
    return true;
}

void CaptureSequence::onClipboardNotification(const ClipboardNotification& notification)
{
    // The capture's echoes come back as notifications and are dropped here.
    if (notification.isEcho())
        return;
    if (!captureArmed)
    {
        platform.passNotificationOn(notification, 0);
        return;
    }

    const auto foreground = platform.foregroundWindow();
    target = foreground;
    bool reader = false;
    const auto echoTarget = platform.resolveTarget(foreground, reader);
    if (echoTarget != platform.mainWindow())
    {
        platform.echoNotification(echoTarget, notification);
        // Whether the capture is still armed is checked again after the echo, and the capture goes
        // on only if it is.
        if (!captureArmed)
            return;
    }

    const auto text = platform.clipboardText();
    captured = text;
    if (text.equalsIgnoreCase(captureMarker))
    {
        sendCopyKeys(reader);
        return;
    }

    // A cleared `markerPending` means the copy keys have gone out.
    if (!markerPending)
    {
        // The copy keys went out: this is the application's copy.
        cursorTimer.stop();
        // An empty copy means nothing was selected: the capture ends without a translation.
        if (text.isEmpty())
        {
            endCapture();
            platform.setBusyCursor(cursor, false);
            restoreUserClipboard();
            return;
        }
        captureArmed = false;
        handOver(text, target);
        return;
    }

    // Something else changed the clipboard before the copy was asked for.
    platform.passNotificationOn(notification, echoTarget);
}

void CaptureSequence::onCopySeen(WindowId window)
{
    // Once the copy is seen, the shorter cursor timer (600 ms) takes over from detection.
    detectionTimer.stop();
    cursor = window;
    platform.setBusyCursor(cursor, true);
    cursorTimer.start(cursorTimeoutMs);
}

void CaptureSequence::detectionTimerFired()
{
    detectionTimer.stop();
    platform.setCopyImportant(false);
    endCapture();
    restoreUserClipboard();
    // When the hotkey started a capture that found nothing, the tap is replayed so the key still
    // reaches the system.
    if (hotkeyInitiated)
        rules.replayHotkeyTap();
}

void CaptureSequence::cursorTimerFired()
{
    cursorTimer.stop();
    endCapture();
    platform.setBusyCursor(cursor, false);
    restoreUserClipboard();
}

void CaptureSequence::pasteConsumed()
{
    if (restoreAfterPaste)
        restoreUserClipboard();
}

void CaptureSequence::sendCopyKeys(bool reader)
{
    std::vector<KeyEvent> keys;
    if (reader)
    {
        // While the bubble shows, the keyboard rules take the first Escape to close it.
        const int escapes = host.bubbleVisible() ? 2 : 1;
        for (int i = 0; i < escapes; ++i)
        {
            keys.push_back(keyPress(vk::escape));
            keys.push_back(keyRelease(vk::escape));
        }
    }
    keys.push_back(keyPress(vk::control));
    keys.push_back(keyPress(vk::keyC));
    keys.push_back(keyRelease(vk::keyC));
    keys.push_back(keyRelease(vk::control));

    // This flag is cleared before the keys go out, so the next non-marker clipboard text is taken
    // as the application's copy.
    markerPending = false;
    platform.setCopyImportant(true);
    platform.sendKeys(keys);
}

void CaptureSequence::sendPasteKeys()
{
    platform.sendKeys({ keyPress(vk::control), keyPress(vk::keyV), keyRelease(vk::keyV), keyRelease(vk::control) });
}

void CaptureSequence::injectMarkerKey()
{
    platform.sendKeys({ keyPress(vk::marker) });
}

void CaptureSequence::restoreUserClipboard()
{
    // `restoreAfterPaste` is cleared even when nothing was saved.
    restoreAfterPaste = false;
    if (!savedClipboard)
        return;
    platform.restoreClipboard(*savedClipboard);
    savedClipboard.reset();
}

void CaptureSequence::putTranslationOnClipboard(const juce::String& text)
{
    // The translation stays on the clipboard when copy is on or substitution is off. Only
    // substitution without copy keeps the clipboard for the paste alone.
    if (host.copyTranslatedTextToClipboard() || !host.substituteSelectedTextWithTranslation())
    {
        // The user wants the translation on the clipboard: it replaces what was there.
        savedClipboard.reset();
        restoreAfterPaste = false;
        platform.setClipboardText(text);
        return;
    }
    // Restoring after the paste is only needed when something was saved.
    restoreAfterPaste = savedClipboard.has_value();
    platform.setClipboardTextForPaste(text);
}

void CaptureSequence::removeBusyCursor()
{
    platform.setBusyCursor(cursor, false);
}

void CaptureSequence::shutdown()
{
    detectionTimer.stop();
    cursorTimer.stop();
    if (restoreAfterPaste)
        restoreUserClipboard();
    captureArmed = false;
    state.capturePending = false;
}

void CaptureSequence::endCapture()
{
    captureArmed = false;
    state.capturePending = false;
}

void CaptureSequence::saveUserClipboard()
{
    // Only the first snapshot is kept, so a later start never saves the marker as the user's
    // content.
    if (!savedClipboard)
        savedClipboard = platform.saveClipboard();
}

void CaptureSequence::handOver(const juce::String& text, WindowId window)
{
    captured = text;
    if (host.startTranslation(text, window))
        return;
    // When translation does not start, the capture is undone the same way as an empty copy.
    endCapture();
    platform.setBusyCursor(cursor, false);
    restoreUserClipboard();
}
}
