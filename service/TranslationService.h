#pragma once
#include "DictionaryLibrary.h"
#include "RecentLanguages.h"
#include "ReleaseFolder.h"
#include "SentenceEngine.h"
#include "ServiceOptions.h"
#include "TranslationEngines.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <thread>

namespace httplib
{
class Server;
struct Request;
struct Response;
}

namespace polyglade
{
// The HTTP side of the service: the detection, translation and dictionary endpoints in the
// old language API's shapes, and the update server's two paths. A housekeeping thread gets
// the --warm direction ready at start and lets idle engines rest.
class TranslationService
{
public:
    struct Folders
    {
        std::string dictionaries = DictionaryLibrary::defaultFolder();
        std::string sentenceEngine; // "": the engine's own default
    };

    // `signingKey` signs the release folder's program (see ReleaseFolder).
    TranslationService(const ServiceOptions& options, std::string version, const Folders& folders,
                       std::optional<SecretKey> signingKey = std::nullopt);
    TranslationService(const ServiceOptions& options, std::string version)
        : TranslationService(options, std::move(version), Folders{})
    {
    }
    ~TranslationService();

    // Binds the configured address; the bound port, or -1.
    int bind();
    // Serves until stop(); false when serving could not start.
    bool run();
    // Ends run(), also one that another thread is only about to begin, and returns once it has
    // returned. A stop that comes first makes a later run() return at once.
    void stop();

    // The answer the server gives to a request it has read, without a connection: the key
    // check, the route and the error answer, as for a request that came over the socket.
    // Tests and the fuzzer call it with a request they built.
    void answer(const httplib::Request& request, httplib::Response& response);

    SentenceEngine& sentenceEngine() { return *sentences; }
    DictionaryLibrary& dictionaries() { return dictionary; }

    // Longest text accepted in q, in bytes.
    static constexpr size_t maxTextBytes = 16 * 1024;
    static constexpr size_t workerThreads = 32;

private:
    using Handler = void (TranslationService::*)(const httplib::Request&, httplib::Response&);
    struct Route
    {
        const char* path;
        Handler handle;
    };
    static const Route routes[];

    // Before routing: a request without the key is answered here (true).
    bool refusedForKey(const httplib::Request& request, httplib::Response& response) const;
    // An error status without a body of its own gets an answer in the API's shape.
    static bool fillErrorAnswer(const httplib::Request& request, httplib::Response& response);

    void handleDetect(const httplib::Request& request, httplib::Response& response);
    void handleTranslate(const httplib::Request& request, httplib::Response& response);
    void handleDictionary(const httplib::Request& request, httplib::Response& response);
    void handleCheckVersion(const httplib::Request& request, httplib::Response& response);
    void handleDownload(const httplib::Request& request, httplib::Response& response);
    void handleStatus(const httplib::Request& request, httplib::Response& response);
    bool keyAccepted(const httplib::Request& request) const;
    void keepHouse();

    const ServiceOptions options;
    const std::string version;
    std::unique_ptr<httplib::Server> server;
    std::unique_ptr<SentenceEngine> sentences;
    TranslationEngines engines; // the offline sentence engine above and an online engine
    DictionaryLibrary dictionary;
    std::unique_ptr<ReleaseFolder> releases;
    RecentLanguages userLanguages; // weigh in on detection

    std::mutex houseLock;
    std::condition_variable houseWake;
    bool closing = false;
    bool restWanted = false;
    std::thread housekeeping;

    std::atomic<bool> stopWanted { false };
    std::atomic<bool> runBegun { false };
    std::atomic<bool> runEnded { false };
};
}
