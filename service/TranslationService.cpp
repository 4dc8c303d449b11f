#include "TranslationService.h"

#include "LanguageCodes.h"
#include "LanguageDetector.h"
#include "QueryString.h"
#include "ServiceAnswers.h"
#include "Utf8.h"

#include <httplib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <regex>
#include <vector>

namespace polyglade
{
namespace
{
constexpr const char* jsonType = "application/json; charset=utf-8";
constexpr const char* htmlType = "text/html; charset=utf-8";
constexpr const char* textType = "text/plain; charset=utf-8";

const std::string dictionaryPath = "/dictionary";
const std::string updatePrefix = "/update/";
const std::string downloadPath = "/update/download.php";

void sendJsonError(httplib::Response& response, int status, std::string_view details)
{
    response.status = status;
    response.set_content(errorAnswer(details, status), jsonType);
}

void sendPageError(httplib::Response& response, int status, std::string_view message)
{
    response.status = status;
    response.set_content(dictionaryMessagePage(message), htmlType);
}

// An error found while reading the request: HTTP status and text for the answer.
struct RequestError
{
    int status = 0;
    std::string details;
    explicit operator bool() const { return status != 0; }
};

RequestError parseQuery(const httplib::Request& request, std::optional<QueryString>& query)
{
    std::string error;
    query = QueryString::parse(request.target, error);
    if (!query)
        return {400, error};
    return {};
}

// The text to work on: present, not blank, at most maxTextBytes, valid UTF-8, no NUL (the
// engines use NUL to mark the end of a text).
RequestError readText(const QueryString& query, std::string& text)
{
    const std::string* q = query.find("q");
    if (q == nullptr)
        return {400, "missing parameter q"};
    if (q->find_first_not_of(" \t\r\n") == std::string::npos)
        return {400, "empty parameter q"};
    if (q->size() > TranslationService::maxTextBytes)
        return {413, "q is longer than 16 KB"};
    if (!isValidUtf8(*q))
        return {400, "q is not valid UTF-8"};
    if (q->find('\0') != std::string::npos)
        return {400, "q contains a NUL character"};
    text = *q;
    return {};
}

// "source|target" with catalog codes; the source may be empty (detect it).
RequestError readLanguagePair(const QueryString& query, std::string& source, std::string& target)
{
    const std::string* pair = query.find("langpair");
    if (pair == nullptr)
        return {400, "missing parameter langpair"};
    const size_t bar = pair->find('|');
    if (bar == std::string::npos || pair->find('|', bar + 1) != std::string::npos)
        return {400, "langpair must be source|target"};
    source = pair->substr(0, bar);
    target = pair->substr(bar + 1);
    if ((!source.empty() && !isCatalogCode(source)) || !isCatalogCode(target))
        return {400, "unknown language code in langpair"};
    return {};
}

// Compares without stopping at the first difference, so timing tells nothing about the key.
bool constantTimeEquals(const std::string& given, const std::string& expected)
{
    if (given.size() != expected.size())
        return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
    return difference == 0;
}

// The offline pipelines, and the online engine of the settings file named by --engines
// (checked at start), if any.
TranslationEngines translationEngines(SentenceEngine& offline, const ServiceOptions& options)
{
#ifdef POLYGLADE_ONLINE_ENGINES
    std::string error;
    const auto settings = options.enginesFile.empty() ? std::nullopt
                                                      : OnlineEngineSettings::load(options.enginesFile, error);
    if (!settings)
        return TranslationEngines(offline, nullptr, OnlineEngineSettings::Use::missing);
    return TranslationEngines(offline, OnlineEngine::create(*settings), settings->use);
#else
    (void) options; // this build has no online engines
    return TranslationEngines(offline, nullptr, OnlineEngineSettings::Use::missing);
#endif
}

std::string describeStatus(int status)
{
    switch (status)
    {
        case 400: return "bad request";
        case 404: return "unknown path";
        case 405: return "method not allowed";
        case 413: return "request too large";
        case 414: return "request too long: the text is longer than the service accepts";
        case 500: return "internal error";
        default: return "request failed";
    }
}

SentenceEngine::Resting restingOf(const ServiceOptions& options)
{
    SentenceEngine::Resting resting;
    resting.idleClose = std::chrono::seconds(options.idleCloseSeconds);
    constexpr size_t megabyte = 1024 * 1024;
    const auto megabytes = std::min(static_cast<size_t>(options.memoryBudgetMegabytes), SIZE_MAX / megabyte);
    resting.memoryBudgetBytes = megabytes * megabyte;
    return resting;
}
}

const TranslationService::Route TranslationService::routes[] = {
    {"/ajax/services/language/detect", &TranslationService::handleDetect},
    {"/ajax/services/language/translate", &TranslationService::handleTranslate},
    {"/dictionary", &TranslationService::handleDictionary},
    {"/update/checkVersion.php", &TranslationService::handleCheckVersion},
    {"/update/download.php", &TranslationService::handleDownload},
    {"/", &TranslationService::handleStatus},
};

TranslationService::TranslationService(const ServiceOptions& o, std::string v, const Folders& folders,
                                       std::optional<SecretKey> signingKey)
    : options(o), version(std::move(v)), server(std::make_unique<httplib::Server>()),
      sentences(makeSentenceEngine(folders.sentenceEngine, restingOf(o))),
      engines(translationEngines(*sentences, options)), dictionary(folders.dictionaries)
{
    if (!options.releasesFolder.empty())
        releases = std::make_unique<ReleaseFolder>(options.releasesFolder, std::move(signingKey));

    server->new_task_queue = [] { return new httplib::ThreadPool(workerThreads); };
    // Clients that keep their connection open get many requests on it; one that falls
    // silent gives its worker back soon.
    server->set_keep_alive_max_count(1000);
    server->set_keep_alive_timeout(2);
    server->set_read_timeout(5);
    server->set_write_timeout(5);
    server->set_payload_max_length(64 * 1024);
    // Headers and body leave in separate writes; with Nagle's algorithm the body would wait
    // for the client's delayed acknowledgement, some 40 ms per answer.
    server->set_tcp_nodelay(true);
    // The library's default shares the port (SO_REUSEPORT): a second service would split
    // the requests with the first instead of failing to start. Quick restarts still work.
    server->set_socket_options([](socket_t socket) {
#ifdef _WIN32
        // Windows lets a later socket with SO_REUSEADDR take over a bound port; this one
        // stays the service's alone.
        BOOL yes = TRUE;
        setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
#else
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
    });

    using httplib::Request;
    using httplib::Response;
    using Outcome = httplib::Server::HandlerResponse;

    server->set_pre_routing_handler([this](const Request& request, Response& response) {
        return refusedForKey(request, response) ? Outcome::Handled : Outcome::Unhandled;
    });
    for (const auto& route : routes)
        server->Get(route.path, [this, handle = route.handle](const Request& rq, Response& rs) { (this->*handle)(rq, rs); });

    // Whatever the server itself refuses (unknown path, overlong request line) still gets
    // an answer in the API's shape. The download keeps an empty body: an updater must not
    // take an error text for a program.
    server->set_error_handler(httplib::Server::HandlerWithResponse([](const Request& request, Response& response) {
        return fillErrorAnswer(request, response) ? Outcome::Handled : Outcome::Unhandled;
    }));
    server->set_exception_handler([](const Request&, Response& response, std::exception_ptr) {
        sendJsonError(response, 500, "internal error");
    });

    sentences->wantsRest = [this] {
        {
            std::lock_guard guard(houseLock);
            restWanted = true;
        }
        houseWake.notify_all();
    };
    housekeeping = std::thread([this] { keepHouse(); });
}

TranslationService::~TranslationService()
{
    stop();
    {
        std::lock_guard guard(houseLock);
        closing = true;
    }
    houseWake.notify_all();
    housekeeping.join();
}

void TranslationService::keepHouse()
{
    if (!options.warmSource.empty())
        sentences->warm(options.warmSource, options.warmTarget);
    // Often enough that an engine rests within a few percent of its idle time.
    const auto period = options.idleCloseSeconds == 0
                            ? std::chrono::milliseconds(1000)
                            : std::clamp(std::chrono::milliseconds(options.idleCloseSeconds * 1000 / 20),
                                         std::chrono::milliseconds(50), std::chrono::milliseconds(1000));
    std::unique_lock guard(houseLock);
    while (!closing)
    {
        houseWake.wait_for(guard, period, [this] { return closing || restWanted; });
        if (closing)
            break;
        restWanted = false;
        guard.unlock();
        sentences->rest(SentenceEngine::Clock::now());
        guard.lock();
    }
}

int TranslationService::bind()
{
    if (options.port == 0)
        return server->bind_to_any_port(options.listenAddress);
    return server->bind_to_port(options.listenAddress, options.port) ? options.port : -1;
}

bool TranslationService::run()
{
    runBegun = true;
    const bool served = stopWanted || server->listen_after_bind();
    runEnded = true;
    return served;
}

void TranslationService::stop()
{
    // The server ignores a stop that comes before it has begun to listen, and would then
    // listen for good: a stop signal that arrives just after start must still end it. With
    // both sides' flags sequentially consistent, either run() sees stopWanted, or this sees
    // runBegun and repeats the stop until the listening has ended.
    stopWanted = true;
    if (!server)
        return;
    server->stop();
    while (runBegun && !runEnded)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        server->stop();
    }
}


bool TranslationService::refusedForKey(const httplib::Request& request, httplib::Response& response) const
{
    if (keyAccepted(request))
        return false;
    // The key cannot be read from a query that cannot be decoded: such a request is
    // refused for what is wrong with it, which is the same whoever sends it.
    std::string queryError;
    const bool readable = QueryString::parse(request.target, queryError).has_value();
    const int status = readable ? 403 : 400;
    if (request.path == dictionaryPath)
        sendPageError(response, status, readable ? "This service needs a key." : queryError);
    else
        sendJsonError(response, status, readable ? "invalid or missing key" : queryError);
    return true;
}

bool TranslationService::fillErrorAnswer(const httplib::Request& request, httplib::Response& response)
{
    if (!response.body.empty() || request.path == downloadPath)
        return false;
    sendJsonError(response, response.status, describeStatus(response.status));
    return true;
}

void TranslationService::answer(const httplib::Request& request, httplib::Response& response)
{
    // The server's own order: key check, the GET route whose pattern matches the whole
    // path (HEAD is answered like GET), 404 when none does, then the error answer.
    try
    {
        if (!refusedForKey(request, response))
        {
            static const auto patterns = [] {
                std::vector<std::regex> compiled;
                for (const auto& route : routes)
                    compiled.emplace_back(route.path);
                return compiled;
            }();
            const Route* found = nullptr;
            if (request.method == "GET" || request.method == "HEAD")
                for (size_t i = 0; i < std::size(routes) && found == nullptr; ++i)
                    if (std::regex_match(request.path, patterns[i]))
                        found = &routes[i];
            if (found != nullptr)
            {
                (this->*found->handle)(request, response);
                if (response.status == -1)
                    response.status = 200;
            }
            else if (response.status == -1)
                response.status = 404;
        }
    }
    catch (...)
    {
        sendJsonError(response, 500, "internal error");
    }
    if (response.status >= 400)
        fillErrorAnswer(request, response);
}

bool TranslationService::keyAccepted(const httplib::Request& request) const
{
    // The update paths serve only what any release page shows, and the client asks them
    // without a key; a keyed service must not stop its clients from starting.
    if (options.key.empty() || request.path.starts_with(updatePrefix))
        return true;
    std::string ignored;
    const auto query = QueryString::parse(request.target, ignored);
    const std::string* key = query ? query->find("key") : nullptr;
    return key != nullptr && constantTimeEquals(*key, options.key);
}

void TranslationService::handleDetect(const httplib::Request& request, httplib::Response& response)
{
    std::optional<QueryString> query;
    std::string text;
    RequestError error = parseQuery(request, query);
    if (!error)
        error = readText(*query, text);
    if (error)
        return sendJsonError(response, error.status, error.details);

    const auto result = LanguageDetector::detect(text, userLanguages.list());
    if (result.language.empty())
        return sendJsonError(response, 400, "the language of q could not be detected");
    response.set_content(detectionAnswer(result.language, result.isReliable, result.confidence), jsonType);
}

void TranslationService::handleTranslate(const httplib::Request& request, httplib::Response& response)
{
    std::optional<QueryString> query;
    std::string text, source, target;
    RequestError error = parseQuery(request, query);
    if (!error)
        error = readText(*query, text);
    if (!error)
        error = readLanguagePair(*query, source, target);
    if (error)
        return sendJsonError(response, error.status, error.details);

    userLanguages.remember(source);
    userLanguages.remember(target);
    std::string detected;
    if (source.empty())
    {
        detected = LanguageDetector::detect(text, userLanguages.list()).language;
        if (detected.empty() || !isCatalogCode(detected))
            return sendJsonError(response, 400, "the source language could not be detected");
        source = detected;
    }
    if (source == target)
        return response.set_content(translationAnswer(text, detected), jsonType);

    // The client gives up after 30 s and then blames the connection; an answer that says
    // what happened must leave well before that.
    const auto deadline = SentenceEngine::Clock::now() + std::chrono::seconds(options.requestBudgetSeconds);
    const auto outcome = engines.translate(source, target, text, deadline);
    if (!outcome.text)
        return sendJsonError(response, outcome.status, outcome.details);
    response.set_content(translationAnswer(*outcome.text, detected), jsonType);
}

void TranslationService::handleDictionary(const httplib::Request& request, httplib::Response& response)
{
    std::optional<QueryString> query;
    std::string text, source, target;
    RequestError error = parseQuery(request, query);
    if (!error)
        error = readText(*query, text);
    if (!error)
        error = readLanguagePair(*query, source, target);
    if (error)
        return sendPageError(response, error.status, error.details);

    userLanguages.remember(source);
    userLanguages.remember(target);
    std::vector<std::string> candidates;
    if (!source.empty())
    {
        if (!dictionary.serves(source, target))
            return sendPageError(response, 404, "No dictionary for this language pair.");
        candidates.push_back(source);
    }
    else
    {
        // Words are too short for reliable detection: the detected language goes first,
        // then every language with a dictionary into the target.
        const auto detected = LanguageDetector::detect(text, userLanguages.list()).language;
        if (!detected.empty() && dictionary.serves(detected, target))
            candidates.push_back(detected);
        for (const auto& code : dictionary.sourcesFor(target))
            if (std::find(candidates.begin(), candidates.end(), code) == candidates.end())
                candidates.push_back(code);
        if (candidates.empty())
            return sendPageError(response, 404, "No dictionary into this language.");
    }

    for (const auto& candidate : candidates)
    {
        const auto senses = dictionary.lookup(candidate, target, text);
        if (!senses.empty())
            return response.set_content(dictionaryPage(text, candidate, target, senses), htmlType);
    }
    response.set_content(dictionaryPage(text, candidates.front(), target, {}), htmlType);
}

void TranslationService::handleCheckVersion(const httplib::Request&, httplib::Response& response)
{
    if (!releases)
    {
        // No release folder: this service belongs to the client it was built with, whose
        // version it announces, so a default install is up to date.
        return response.set_content(versionAnswer(version, ReleaseFolder::md5OfText("")), textType);
    }
    std::string error;
    const auto release = releases->current(error);
    if (!release)
    {
        // A release folder that broke while the service runs: clients are told their own
        // version, not offered a download that would fail, until the folder is mended.
        return response.set_content(versionAnswer(version, ReleaseFolder::md5OfText("")), textType);
    }
    response.set_content(versionAnswer(release->version, release->md5, release->signature), textType);
}

void TranslationService::handleDownload(const httplib::Request&, httplib::Response& response)
{
    std::string error;
    if (!releases || !releases->current(error))
    {
        response.status = 404;
        return;
    }
    auto file = std::make_shared<std::ifstream>(releases->programPath(), std::ios::binary);
    std::error_code fsError;
    const auto size = std::filesystem::file_size(releases->programPath(), fsError);
    if (!*file || fsError)
    {
        response.status = 404;
        return;
    }
    response.set_content_provider(
        static_cast<size_t>(size), "application/octet-stream",
        [file](size_t offset, size_t length, httplib::DataSink& sink) {
            char buffer[65536];
            file->seekg(static_cast<std::streamoff>(offset));
            file->read(buffer, static_cast<std::streamsize>(std::min(length, sizeof buffer)));
            const auto got = file->gcount();
            if (got <= 0)
                return false;
            return sink.write(buffer, static_cast<size_t>(got));
        });
}

void TranslationService::handleStatus(const httplib::Request&, httplib::Response& response)
{
    std::string text = "polyglade-service " + version + "\n\nSentence translation (" + sentences->name() + "):\n";
    for (const auto& [source, target] : sentences->directPairs())
        text += "  " + source + " -> " + target + "\n";
    text += "\nDictionaries (FreeDict; other pairs among these languages through English):\n";
    for (const auto& [source, target] : dictionary.directPairs())
        text += "  " + source + " -> " + target + "\n";
    response.set_content(text, textType);
}
}
