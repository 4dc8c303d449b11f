/*
 * Windows launching. Web addresses go through JUCE's browser launch. Mail is composed by loading
 * MAPI32.dll at run time and calling MAPISendMail with one To recipient, so the user's mail
 * program shows its compose dialog.
 */
#include "settingswindow/SystemLaunch.h"
#include <windows.h>
#include <mapi.h>

namespace polyglade
{
void openWebAddress(const juce::String& address)
{
    juce::URL(address).launchInDefaultBrowser();
}

bool composeMail(const juce::String& address, const juce::String& subject, const juce::String& body)
{
    HMODULE mapi = LoadLibraryW(L"MAPI32.dll");
    if (mapi == nullptr)
        return false;

    bool sent = false;
    if (auto send = (LPMAPISENDMAIL) (void*) GetProcAddress(mapi, "MAPISendMail"))
    {
        // The simple mail interface takes text in the system's ANSI code page.
        auto ansi = [](const juce::String& text)
        {
            const auto wide = text.toWideCharPointer();
            // The first call measures the buffer including the terminating zero. Because size is 0
            // on failure, at least one byte is kept, which gives an empty string.
            const int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
            std::string result((size_t) juce::jmax(size, 1), '\0');
            WideCharToMultiByte(CP_ACP, 0, wide, -1, result.data(), size, nullptr, nullptr);
            return result;
        };
        // The SMTP: prefix marks the recipient as an Internet address; the plain address is used
        // as the shown name.
        auto recipientAddress = ansi("SMTP:" + address);
        auto recipientName = ansi(address);
        auto subjectText = ansi(subject);
        auto bodyText = ansi(body);

        MapiRecipDesc recipient {};
        recipient.ulRecipClass = MAPI_TO;
        recipient.lpszName = recipientName.data();
        recipient.lpszAddress = recipientAddress.data();

        MapiMessage message {};
        message.lpszSubject = subjectText.data();
        message.lpszNoteText = bodyText.data();
        message.nRecipCount = 1;
        message.lpRecips = &recipient;

        // MAPI_LOGON_UI lets the mail program log on if needed, and MAPI_DIALOG shows the compose
        // window. The result is true only for SUCCESS_SUCCESS, so a user who cancels gets false.
        sent = send(0, 0, &message, MAPI_LOGON_UI | MAPI_DIALOG, 0) == SUCCESS_SUCCESS;
    }
    FreeLibrary(mapi);
    return sent;
}
}
