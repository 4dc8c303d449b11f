/*
 * The POSIX side of the libcurl helpers: the library is looked for by its usual shared-object
 * names, and stopSockets has nothing to undo.
 */
#include "translation/CurlPlatform.h"
#include <sys/socket.h>
#include <unistd.h>

namespace polyglade::curlplatform
{
juce::StringArray libraryCandidates(const juce::File&)
{
    return { "libcurl.so.4", "libcurl-gnutls.so.4" };
}

bool startSockets()
{
    return false;
}

void stopSockets()
{
}

void shutdownSocket(NativeSocket socket)
{
    ::shutdown(socket, SHUT_RDWR);
}

int closeSocket(NativeSocket socket)
{
    return ::close(socket);
}
}
