// A request to the local service as its HTTP server hands it to the routing: method, target
// and headers, answered in process without a socket. The engines are the real ones with a
// small dictionary and no sentence pipelines, so each request stays quick.
#include "FuzzFiles.h"
#include "TranslationService.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <httplib.h>

#include <memory>
#include <string>

namespace
{
std::unique_ptr<polyglade::TranslationService> makeService(const std::string& key)
{
    polyglade::ServiceOptions options;
    options.key = key;
    polyglade::TranslationService::Folders folders;
    folders.dictionaries = POLYGLADE_FUZZ_DATA "/dictd";
    const auto noPipelines = polyglade::fuzz::scratchFolder() / "no-pipelines";
    std::filesystem::create_directories(noPipelines);
    folders.sentenceEngine = noPipelines.string();
    return std::make_unique<polyglade::TranslationService>(options, "1.62", folders);
}

bool isJson(const httplib::Response& response)
{
    return response.get_header_value("Content-Type").starts_with("application/json");
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto open = makeService("");
    static const auto keyed = makeService("fuzz-key_1");

    FuzzedDataProvider input(data, size);
    const bool withKey = input.ConsumeBool();
    static const char* const methods[] = { "GET", "HEAD", "POST", "PUT", "OPTIONS", "" };
    httplib::Request request;
    request.method = methods[input.ConsumeIntegralInRange<size_t>(0, std::size(methods) - 1)];
    request.target = input.ConsumeRandomLengthString(4096);
    // What the server fills in from the request line before routing.
    const auto question = request.target.find('?');
    request.path = httplib::detail::decode_url(request.target.substr(0, question), false);
    if (question != std::string::npos)
        httplib::detail::parse_query_text(request.target.substr(question + 1), request.params);
    while (input.remaining_bytes() > 0)
    {
        auto name = input.ConsumeRandomLengthString(32);
        auto value = input.ConsumeRandomLengthString(256);
        request.headers.emplace(std::move(name), std::move(value));
    }

    httplib::Response response;
    (withKey ? keyed : open)->answer(request, response);

    // Every request is answered with a status; every error but the download's carries a
    // body saying what went wrong, and the API's errors are JSON.
    if (response.status < 200 || response.status > 599)
        __builtin_trap();
    if (response.status >= 400 && response.body.empty() && request.path != "/update/download.php")
        __builtin_trap();
    if (response.status >= 400 && request.path.starts_with("/ajax/") && !isJson(response))
        __builtin_trap();
    return 0;
}
