// A detection answer as the service sends it.
#include "FuzzText.h"
#include "translation/ServiceRequests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto answer = polyglade::fuzz::answerText(data, size);
    const bool isAnswer = polyglade::isDetectionAnswer(answer);
    (void) polyglade::isReliableDetection(answer);
    const auto language = polyglade::detectedLanguageOf(answer);
    // The code is read from inside the answer and ends before any double quote.
    if (language.containsChar('"') || language.length() > answer.length() || (!isAnswer && language.isNotEmpty()))
        __builtin_trap();
    return 0;
}
