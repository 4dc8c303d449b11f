// Client-side cost of the translation workflow, against the scripted peer on 127.0.0.1.
//
//   polyglade_bench [--benchmark_filter=...]
//
// Translation times are wall times per translation with the peer's own answering time
// taken out (manual time), so they show what the program itself spends: preparation,
// the requests through libcurl over loopback, answer reading and the finishing.
#include "support/FakeTranslationHost.h"
#include "support/ScriptedHttpPeer.h"
#include "support/TestCurl.h"
#include "translation/TranslationWorkflow.h"
#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

using namespace polyglade;
using polyglade::test::FakeTranslationHost;
using polyglade::test::ScriptedAnswer;
using polyglade::test::ScriptedHttpPeer;
using Clock = std::chrono::steady_clock;

namespace
{
juce::String proseOfLength(int length)
{
    const auto sentence = juce::String::fromUTF8("Der schnelle braune Fuchs springt \xC3\xBC" "ber den faulen Hund, und alle schauen zu. ");
    juce::String text;
    while (text.length() < length)
        text << sentence;
    return text.substring(0, length);
}

std::string translationAnswerOfLength(int length)
{
    std::string text;
    while ((int) text.size() < length)
        text += "The quick brown fox jumps over the lazy dog, and everyone watches. ";
    text.resize((size_t) length);
    return "{\"responseData\":{\"translatedText\":\"" + text
         + "\",\"detectedSourceLanguage\":\"de\"},\"responseDetails\":null,\"responseStatus\":200}";
}

struct LoopbackService
{
    LoopbackService()
    {
        peer.route("/ajax/services/language/detect",
                   ScriptedAnswer::text(R"({"responseData":{"language":"de","isReliable":true,"confidence":0.9},"responseDetails":null,"responseStatus":200})"));
        peer.route("/ajax/services/language/translate", ScriptedAnswer::text(translationAnswerOfLength(800)));
        curl = polyglade::test::makeTestCurl();
        host.curl = curl.get();
        host.locations = { peer.hostAndPort(), peer.hostAndPort(), "bench-key", "http://127.0.0.1:8765/" };
    }

    ScriptedHttpPeer peer;
    std::unique_ptr<CCurlLibrary> curl;
    FakeTranslationHost host;

    bool ready(benchmark::State& state)
    {
        if (curl == nullptr)
            state.SkipWithError("libcurl not found");
        return curl != nullptr;
    }

    // Runs `once` per iteration and books its wall time less the peer's own.
    template <typename Step>
    void measure(benchmark::State& state, Step&& once)
    {
        for (auto _ : state)
        {
            const auto peerBefore = peer.answeringTime();
            const auto start = Clock::now();
            once();
            const auto wall = Clock::now() - start;
            state.SetIterationTime(std::chrono::duration<double>(wall - (peer.answeringTime() - peerBefore)).count());
            host.bubbles.clear();
        }
    }
};

enum class Threads
{
    worker,   // as the program runs it: requests on the worker, finishing posted back
    oneThread // the same steps in a row, without the hand-over
};

void translateSelection(benchmark::State& state, int sourceIndex, Threads threads)
{
    LoopbackService service;
    if (!service.ready(state))
        return;
    TranslationWorkflow workflow(service.host);
    service.host.selection = proseOfLength(1500);
    service.host.source = sourceIndex;
    if (threads == Threads::worker)
        service.measure(state, [&] {
            workflow.translateCapturedText();
            service.host.runNextPostedTask();
        });
    else
        service.measure(state, [&] {
            auto run = TranslationWorkflow::prepare(service.host);
            TranslationWorkflow::performRequests(*run, service.host);
            workflow.finish(*run);
        });
    state.counters["requests"] = (double) service.peer.requests().size() / (double) state.iterations();
    state.counters["pieces"] = (double) splitIntoRequestPieces(normaliseCapturedText(service.host.selection)).size();
}

// The same steps on one thread: what the thread change itself costs is the difference.
void BM_SameStepsOnOneThread1500AutomaticSource(benchmark::State& state)
{
    translateSelection(state, FakeTranslationHost::automatic, Threads::oneThread);
}

void BM_SameStepsOnOneThread1500FixedSource(benchmark::State& state)
{
    translateSelection(state, FakeTranslationHost::german, Threads::oneThread);
}

void BM_TranslateSelection1500AutomaticSource(benchmark::State& state)
{
    translateSelection(state, FakeTranslationHost::automatic, Threads::worker);
}

void BM_TranslateSelection1500FixedSource(benchmark::State& state)
{
    translateSelection(state, FakeTranslationHost::german, Threads::worker);
}

// The transport alone: one fetch of an 800-character answer, with a query of the given
// length (a request piece is up to about 1,530 characters).
void BM_FetchOneAnswer(benchmark::State& state)
{
    LoopbackService service;
    if (!service.ready(state))
        return;
    const auto url = service.peer.url("/ajax/services/language/translate?v=1.0&q="
                                      + juce::String::repeatedString("x", (int) state.range(0)) + "&langpair=%7Cen");
    service.measure(state, [&] {
        FetchStatus status = FetchStatus::noHandle;
        benchmark::DoNotOptimize(service.curl->fetchUrl(url, "http://127.0.0.1:8765/", status));
    });
}

// Shutdown during a translation whose server never answers: how long abandon() takes
// from the moment the request is on the wire (the transfer limit would be 30 s).
void BM_AbandonAWaitingTranslation(benchmark::State& state)
{
    LoopbackService service;
    if (!service.ready(state))
        return;
    service.peer.route("/ajax/services/language/translate", ScriptedAnswer::silence());
    service.host.selection = "Hallo Welt";
    for (auto _ : state)
    {
        TranslationWorkflow workflow(service.host);
        service.peer.clearRequests();
        workflow.translateCapturedText();
        while (service.peer.requests().empty())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
        const auto start = Clock::now();
        workflow.abandon();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

// A 1 MB selection: cleaning and cutting into request pieces (percent-encoding included).
juce::String megabyteSelection()
{
    juce::String text;
    const auto paragraph = juce::String::fromUTF8(
        "Die Stra\xC3\x9F" "e f\xC3\xBC" "hrt \xC3\xBC" "ber den Berg: dort oben steht ein Haus!\r\n"
        "Wer wohnt dort?\tNiemand wei\xC3\x9F" " es / oder doch?  Vielleicht der Schmied.\r\n");
    while (text.getNumBytesAsUTF8() < 1024 * 1024)
        text << paragraph;
    return text;
}

void BM_SplitOneMegabyteSelection(benchmark::State& state)
{
    const auto text = megabyteSelection();
    size_t pieces = 0;
    for (auto _ : state)
    {
        const auto split = splitIntoRequestPieces(normaliseCapturedText(text));
        pieces = split.size();
        benchmark::DoNotOptimize(split.data());
    }
    state.SetBytesProcessed((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
    state.counters["pieces"] = (double) pieces;
}

void BM_PrepareOneMegabyteSelection(benchmark::State& state)
{
    // Everything the message thread does before the requests: line breaks both ways,
    // cleaning, cutting.
    FakeTranslationHost host;
    host.selection = megabyteSelection();
    for (auto _ : state)
        benchmark::DoNotOptimize(TranslationWorkflow::prepare(host));
    state.SetBytesProcessed((int64_t) state.iterations() * (int64_t) host.selection.getNumBytesAsUTF8());
}
}

BENCHMARK(BM_TranslateSelection1500AutomaticSource)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_TranslateSelection1500FixedSource)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_SameStepsOnOneThread1500AutomaticSource)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_SameStepsOnOneThread1500FixedSource)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_FetchOneAnswer)->Arg(1)->Arg(1500)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_AbandonAWaitingTranslation)->Arg(0)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SplitOneMegabyteSelection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareOneMegabyteSelection)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
