#include "ServiceRunner.h"

#include <csignal>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace polyglade
{
int runService(const ServiceOptions& options, const std::string& version, std::optional<SecretKey> signingKey)
{
    // Stop signals are taken by sigwait below; every thread created from here on inherits
    // the blocked mask, so none of them is interrupted by one.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    sigaddset(&stopSignals, SIGUSR1); // the server thread ended by itself
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    TranslationService service(options, version, {}, std::move(signingKey));
    const int port = service.bind();
    if (port < 0)
    {
        reportBindFailure(options);
        return 1;
    }

    bool served = true;
    std::thread serving([&] {
        served = service.run();
        kill(getpid(), SIGUSR1);
    });
    announceAddress(options, port);

    int received = 0;
    sigwait(&stopSignals, &received);
    service.stop();
    serving.join();
    if (received == SIGUSR1 && !served)
    {
        std::fprintf(stderr, "polyglade-service: the server stopped unexpectedly\n");
        return 1;
    }
    return 0;
}
}
