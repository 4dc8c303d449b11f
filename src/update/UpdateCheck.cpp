#include "update/UpdateCheck.h"
#include "settings/SettingsStore.h"
#include "translation/ServiceRequests.h"

namespace polyglade
{
namespace
{
// A program is not larger than this; a longer body is not one.
constexpr juce::int64 maximumProgramSize = 256 * 1024 * 1024;

// The body of the download, or an empty block when it could not be opened, the server
// answered with an error status, or nothing came.
juce::MemoryBlock download(const juce::String& url, int timeoutMs)
{
    int statusCode = 0;
    auto stream = juce::URL(url).createInputStream(
        juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress)
            .withConnectionTimeoutMs(timeoutMs)
            .withStatusCode(&statusCode));
    juce::MemoryBlock bytes;
    // An error page is not a program, whatever its body says.
    if (stream == nullptr || statusCode < 200 || statusCode >= 300)
        return bytes;
    juce::MemoryOutputStream out(bytes, false);
    out.writeFromInputStream(*stream, maximumProgramSize + 1);
    out.flush();
    // A transfer cut short is no download at all (nor a rejected one).
    const auto announced = stream->getTotalLength();
    if ((juce::int64) bytes.getSize() > maximumProgramSize || (announced >= 0 && announced != (juce::int64) bytes.getSize()))
        bytes.reset();
    return bytes;
}

UpdateStatus downloadAndLaunch(UpdateSetup& setup, const VersionAnswer& answer)
{
    setup.dialogs->showUpdateWindow(updateCaption(setup.programVersion, answer.version));

    UpdateStatus status = UpdateStatus::noResponse;
    auto bytes = download(downloadUrl(setup.updateServerHost), setup.downloadTimeoutMs);
    if (bytes.getSize() > 0)
    {
        if (!digestMatches(bytes, answer.md5) || !signatureMatches(bytes, answer.signature, setup.publicKey))
        {
            status = UpdateStatus::checksumMismatch;
        }
        else
        {
            setup.programFolder.createDirectory();
            const auto target = setup.programFolder.getChildFile(programFileName(downloadedProgramName));
            // A program that could not be written would only restart the old one: say so now.
            status = UpdateStatus::stillOutdated;
            if (target.replaceWithData(bytes.getData(), bytes.getSize()))
            {
                target.setExecutePermission(true);
                const auto updater = setup.prepareUpdater ? setup.prepareUpdater() : juce::File();
                if (updater.existsAsFile() && setup.launchUpdater
                    && setup.launchUpdater(updater, downloadedProgramName))
                {
                    setup.settings->setValue(SettingsKeys::justUpdatedMyself, true);
                    status = UpdateStatus::updateLaunched;
                }
            }
        }
    }
    bytes.reset();
    setup.dialogs->closeUpdateWindow();
    return status;
}
}

juce::String versionCheckUrl(const juce::String& host)
{
    return serviceBaseUrl(host) + "/update/checkVersion.php";
}

juce::String downloadUrl(const juce::String& host)
{
    return serviceBaseUrl(host) + "/update/download.php";
}

int checkForUpdate(UpdateSetup& setup)
{
    jassert(setup.settings != nullptr && setup.dialogs != nullptr);

    FetchStatus fetch = FetchStatus::noHandle;
    juce::String text;
    if (setup.curl != nullptr)
        text = setup.curl->fetchUrl(versionCheckUrl(setup.updateServerHost), setup.referer, fetch);
    // Without a network library the user has been told already, and no update can come.
    if (fetch == FetchStatus::noHandle)
        return 0;

    UpdateStatus status = UpdateStatus::noResponse;
    if (fetch == FetchStatus::ok)
    {
        const auto answer = readVersionAnswer(text);
        const bool justUpdated = SettingsStore::readFlag(*setup.settings, SettingsKeys::justUpdatedMyself, false);
        setup.settings->setValue(SettingsKeys::justUpdatedMyself, false);
        if (justUpdated)
        {
            if (setup.timeoutDetection != nullptr)
                *setup.timeoutDetection = 500;
            setup.settings->setValue(SettingsKeys::timeoutDetection, 500);
        }

        if (answer.version == setup.programVersion)
            status = UpdateStatus::upToDate;
        else if (justUpdated)
            status = UpdateStatus::stillOutdated;
        else if (!setup.canReplaceProgram)
        {
            // The user cannot replace this program; the package manager or the user will.
            if (setup.settings->getValue(updateNoticeVersionKey) != answer.version)
            {
                setup.settings->setValue(updateNoticeVersionKey, answer.version);
                setup.dialogs->showMessage(juce::translate(juce::String::fromUTF8("Eine neue Version ist erh\xc3\xa4ltlich:"))
                                           + " " + answer.version + "\n" + downloadUrl(setup.updateServerHost));
            }
            return 0;
        }
        else
            status = downloadAndLaunch(setup, answer);
    }

    switch (status)
    {
        case UpdateStatus::upToDate:
            return 0;
        case UpdateStatus::updateLaunched:
            return -1;
        case UpdateStatus::noResponse:
            return setup.dialogs->askRetry(updateFailureMessage(status)) ? 1 : 0;
        case UpdateStatus::checksumMismatch:
        case UpdateStatus::stillOutdated:
            setup.dialogs->showMessage(updateFailureMessage(status));
            return 0;
    }
    return 0;
}
}
