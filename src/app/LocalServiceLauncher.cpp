#include "app/LocalServiceLauncher.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif
#include "settings/ServiceDefaults.h"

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

bool LocalServiceLauncher::somethingAnswers(const juce::String& host, int timeoutMs)
{
    const auto address = withoutScheme(host);
    juce::StreamingSocket socket;
    return socket.connect(address.upToLastOccurrenceOf(":", false, false),
                          address.fromLastOccurrenceOf(":", false, false).getIntValue(), timeoutMs);
}

bool LocalServiceLauncher::ensureRunning(const juce::StringArray& hosts, const juce::File& serviceProgram, int readyTimeoutMs)
{
    if (hosts.isEmpty())
        return false;
    for (const auto& host : hosts)
        if (!isDefaultLocalHost(host))
            return false;

    if (somethingAnswers(hosts[0], 300))
        return true;
    if (!serviceProgram.existsAsFile())
        return false;

    const auto address = withoutScheme(hosts[0]);
    juce::StringArray arguments { serviceProgram.getFullPathName(), "--port",
                                  address.fromLastOccurrenceOf(":", false, false) };
    if (onlineEngineSettings.existsAsFile())
    {
#ifndef _WIN32
        ::chmod(onlineEngineSettings.getFullPathName().toRawUTF8(), S_IRUSR | S_IWUSR);
#endif
        arguments.addArray({ "--engines", onlineEngineSettings.getFullPathName() });
    }
    process = detail::startTiedProcess(arguments);
    if (process == 0)
        return false;

    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) readyTimeoutMs;
    while (juce::Time::getMillisecondCounter() < until)
    {
        if (somethingAnswers(hosts[0], 200))
            return true;
        if (!detail::processIsRunning(process))
            break;
        juce::Thread::sleep(50);
    }
    return false;
}

void LocalServiceLauncher::stop()
{
    if (process != 0)
    {
        detail::stopProcess(process);
        process = 0;
    }
}

juce::File LocalServiceLauncher::serviceBesideExecutable()
{
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile).getSiblingFile("polyglade-service");
}
}
