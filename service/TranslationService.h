#pragma once
#include "ApertiumTranslator.h"
#include "DictionaryLibrary.h"
#include "RecentLanguages.h"
#include "ReleaseFolder.h"
#include "ServiceOptions.h"
#include "TranslationEngines.h"

#include <memory>
#include <string>

namespace httplib
{
class Server;
struct Request;
struct Response;
}

namespace polyglade
{
// The HTTP side of the service: the detection, translation and dictionary endpoints in the
// old language API's shapes, and the update server's two paths.
class TranslationService
{
public:
    struct Folders
    {
        std::string dictionaries = DictionaryLibrary::defaultFolder;
        std::string apertiumModes = ApertiumTranslator::defaultModesFolder;
    };

    TranslationService(const ServiceOptions& options, std::string version, const Folders& folders);
    TranslationService(const ServiceOptions& options, std::string version)
        : TranslationService(options, std::move(version), Folders{})
    {
    }
    ~TranslationService();

    // Binds the configured address; the bound port, or -1.
    int bind();
    // Serves until stop(); false when serving could not start.
    bool run();
    void stop();

    ApertiumTranslator& translator() { return apertium; }
    DictionaryLibrary& dictionaries() { return dictionary; }

    // Longest text accepted in q, in bytes.
    static constexpr size_t maxTextBytes = 16 * 1024;
    static constexpr size_t workerThreads = 32;

private:
    void handleDetect(const httplib::Request& request, httplib::Response& response);
    void handleTranslate(const httplib::Request& request, httplib::Response& response);
    void handleDictionary(const httplib::Request& request, httplib::Response& response);
    void handleCheckVersion(const httplib::Request& request, httplib::Response& response);
    void handleDownload(const httplib::Request& request, httplib::Response& response);
    void handleStatus(const httplib::Request& request, httplib::Response& response);
    bool keyAccepted(const httplib::Request& request) const;

    const ServiceOptions options;
    const std::string version;
    std::unique_ptr<httplib::Server> server;
    ApertiumTranslator apertium;
    TranslationEngines engines; // the offline pipelines above and an online engine
    DictionaryLibrary dictionary;
    std::unique_ptr<ReleaseFolder> releases;
    RecentLanguages userLanguages; // weigh in on detection
};
}
