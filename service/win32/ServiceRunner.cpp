#include "ServiceRunner.h"

#include <windows.h>

#include <atomic>
#include <thread>

namespace polyglade
{
namespace
{
HANDLE stopEvent = nullptr;

BOOL WINAPI onConsoleEvent(DWORD)
{
    SetEvent(stopEvent);
    return TRUE;
}
}

int runService(const ServiceOptions& options, const std::string& version, std::optional<SecretKey> signingKey)
{
    stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);

    TranslationService service(options, version, {}, std::move(signingKey));
    const int port = service.bind();
    if (port < 0)
    {
        reportBindFailure(options);
        return 1;
    }

    bool served = true;
    std::atomic<bool> serverEnded{false};
    std::thread serving([&] {
        served = service.run();
        serverEnded = true;
        SetEvent(stopEvent);
    });
    announceAddress(options, port);

    // The program that started the service ends it with its job object; Ctrl+C or closing
    // the console ends a service started by hand.
    WaitForSingleObject(stopEvent, INFINITE);
    service.stop();
    serving.join();
    if (serverEnded && !served)
    {
        std::fprintf(stderr, "polyglade-service: the server stopped unexpectedly\n");
        return 1;
    }
    return 0;
}
}
