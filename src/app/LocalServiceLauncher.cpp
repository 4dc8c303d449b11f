/*
 * Starts and tracks the program's own translation service. startOwnService runs the service
 * program with a fresh key written to its input, and reads its first line for the port. Only after
 * that does it keep the process, port and key. takeOverDefaultHosts does this only when all three
 * configured hosts are the defaults, and then rewrites the working hosts whether or not the start
 * worked. stop runs from the destructor and at every start; it ends the process and resets the
 * port to -1 and the key to empty.
 */
#include "app/LocalServiceLauncher.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif
#include "settings/ServiceDefaults.h"
#include "settings/SettingsStore.h"

namespace polyglade
{
namespace
{
juce::String withoutScheme(juce::String host)
{
    host = host.trim();
    if (host.startsWithIgnoreCase("http://"))
        host = host.substring(7);
    return host.upToFirstOccurrenceOf("/", false, false);
}
}

LocalServiceLauncher::~LocalServiceLauncher()
{
    stop();
}

bool LocalServiceLauncher::isDefaultLocalHost(const juce::String& host)
{
    return withoutScheme(host) == withoutScheme(defaultTranslationServiceHost);
}

juce::String LocalServiceLauncher::freshKey()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    unsigned char bytes[86];
    if (!detail::secureRandomBytes(bytes, sizeof bytes))
        return {};
    std::string key;
    // Masking with 63 keeps the index below 64, so the string's terminating null is never picked.
    for (unsigned char b : bytes)
        key += alphabet[b & 63]; // 64 letters: every one equally likely
    return juce::String(key);
}

int LocalServiceLauncher::portFromAnnouncement(const juce::String& line)
{
    const juce::String prefix = "polyglade-service listening on http://127.0.0.1:";
    if (!line.startsWith(prefix))
        return -1;
    // trimEnd drops a trailing line end, and the five-digit limit keeps getIntValue from
    // overflowing. "...:8765\r\n" gives 8765, while a port of 0 or 70000 is refused below.
    const auto digits = line.substring(prefix.length()).trimEnd();
    if (digits.isEmpty() || digits.length() > 5 || !digits.containsOnly("0123456789"))
        return -1;
    const int port = digits.getIntValue();
    return port > 0 && port <= 65535 ? port : -1;
}

bool LocalServiceLauncher::startOwnService(const juce::File& serviceProgram, const juce::String& warmDirection,
                                           int readyTimeoutMs)
{
    // This ends any service started earlier, so a failed start leaves nothing running and the port
    // at -1.
    stop();
    if (!serviceProgram.existsAsFile())
        return false;
    const auto key = freshKey();
    if (key.isEmpty())
        return false;

    // Port 0 lets the service pick a free port, which comes back in its first line. The key goes
    // in through standard input, not the argument list.
    juce::StringArray arguments { serviceProgram.getFullPathName(), "--port", "0", "--key-from-stdin" };
    if (warmDirection.isNotEmpty())
        arguments.addArray({ "--warm", warmDirection });
    if (onlineEngineSettings.existsAsFile())
    {
#ifndef _WIN32
        ::chmod(onlineEngineSettings.getFullPathName().toRawUTF8(), S_IRUSR | S_IWUSR);
#else
        // Nothing to tighten on Windows: the file lives in the program's folder in the
        // user's own profile (Documents\Polyglade, beside Settings.txt), which inherits the
        // profile's access list: the user, SYSTEM and the administrators, no other user.
#endif
        arguments.addArray({ "--engines", onlineEngineSettings.getFullPathName() });
    }
    auto child = std::make_unique<detail::TiedProcess>();
    // On any failure from here on, child goes out of scope and its destructor stops the program,
    // while the members stay as stop left them.
    if (!child->start(arguments) || !child->writeToInput(key.toStdString() + "\n"))
        return false;

    std::string line;
    if (!child->readLine(line, readyTimeoutMs))
        return false;
    const int announced = portFromAnnouncement(juce::String(line));
    if (announced < 0)
        return false;

    process = std::move(child);
    servicePort = announced;
    serviceKey = key;
    return true;
}

bool LocalServiceLauncher::takeOverDefaultHosts(SettingsStore& settings, const juce::File& serviceProgram,
                                                const juce::String& warmDirection, int readyTimeoutMs)
{
    // A single host the user changed is enough to leave the settings untouched.
    for (const auto* host : { &settings.translationServiceHost, &settings.dictionaryServiceHost, &settings.updateServerHost })
        if (!isDefaultLocalHost(*host))
            return false;

    const bool started = startOwnService(serviceProgram, warmDirection, readyTimeoutMs);
    // Working copies only: the settings file keeps the default hosts, so the next start
    // gets a service of its own again.
    const auto address = started ? host() : juce::String(unreachableHost);
    settings.translationServiceHost = address;
    settings.dictionaryServiceHost = address;
    settings.updateServerHost = address;
    if (started)
    {
        // After a failed start the keys keep their old values; the unreachable host is what keeps
        // requests away.
        settings.serviceKey = serviceKey;
        settings.dictionaryServiceKey = serviceKey;
    }
    return started;
}

juce::String LocalServiceLauncher::configuredDirection(const SettingsStore& settings)
{
    const auto* catalog = settings.translationCatalog.get();
    if (catalog == nullptr || settings.sourceLanguage == catalog->automaticIndex())
        return {};
    const auto source = catalog->codeAt(settings.sourceLanguage);
    const auto target = catalog->codeAt(settings.targetLanguage);
    // The two codes must differ and contain only letters and '-'. Source en and target es give
    // "en|es".
    if (source.isEmpty() || target.isEmpty() || source == target || !(source + target).containsOnly("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-"))
        return {};
    return source + "|" + target;
}

int LocalServiceLauncher::processId() const
{
    return process != nullptr ? process->processId() : 0;
}

void LocalServiceLauncher::stop()
{
    if (process != nullptr)
        process->stop();
    process.reset();
    servicePort = -1;
    serviceKey = {};
}

juce::File LocalServiceLauncher::serviceBesideExecutable()
{
#ifdef _WIN32
    const char* name = "polyglade-service.exe";
#else
    const char* name = "polyglade-service";
#endif
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile).getSiblingFile(name);
}

juce::File LocalServiceLauncher::findServiceProgram()
{
    return findServiceProgram(juce::File::getSpecialLocation(juce::File::currentExecutableFile));
}

juce::File LocalServiceLauncher::findServiceProgram(const juce::File& executable)
{
    const auto beside = executable.getSiblingFile(serviceBesideExecutable().getFileName());
    if (beside.existsAsFile())
        return beside;
    // For /usr/bin/polyglade this is /usr/lib/polyglade/polyglade-service. When neither file
    // exists, the path beside the executable is returned, and startOwnService then fails its
    // existsAsFile check.
    const auto installed = executable.getParentDirectory().getParentDirectory().getChildFile("lib/polyglade")
                               .getChildFile(beside.getFileName());
    return installed.existsAsFile() ? installed : beside;
}
}
