/*
 * The Windows side of the libcurl helpers: the library is looked for beside the program, and
 * sockets use Winsock, started before use and stopped after.
 */
#include "translation/CurlPlatform.h"
#include <winsock2.h>

namespace polyglade::curlplatform
{
juce::StringArray libraryCandidates(const juce::File& programFolder)
{
    return { programFolder.getChildFile("libcurl.dll").getFullPathName() };
}

bool startSockets()
{
    WSADATA data {};
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0)
        return false;
    // A start that answered with another version still succeeded, so it still needs its
    // WSACleanup.
    if (data.wVersion != MAKEWORD(1, 1))
    {
        WSACleanup();
        return false;
    }
    return true;
}

void stopSockets()
{
    WSACleanup();
}

void shutdownSocket(NativeSocket socket)
{
    ::shutdown((SOCKET) socket, SD_BOTH);
}

int closeSocket(NativeSocket socket)
{
    return ::closesocket((SOCKET) socket);
}
}
