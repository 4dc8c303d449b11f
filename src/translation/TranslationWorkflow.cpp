/*
 * Runs one translation of the captured selection at a time across two threads.
 * translateCapturedText snapshots the host's settings, catalog positions and captured text into a
 * shared TranslationRun on the message thread. A worker thread then performs the network requests
 * on that copy and posts finish back to the message thread. The run is held by the workflow, the
 * worker and the posted task, and its abandoned flag doubles as the transfer cancel flag. finish
 * places the result and ends by removing the busy cursor and clearing the pending capture.
 */
#include "translation/TranslationWorkflow.h"
#include "translation/CCurlLibrary.h"

namespace polyglade
{
TranslationWorkflow::TranslationWorkflow(TranslationHost& h) : host(h)
{
}

TranslationWorkflow::~TranslationWorkflow()
{
    abandon();
}

const char* TranslationWorkflow::connectionMessageKey()
{
    // The German text is the lookup key handed to interfaceText. It is converted with fromUTF8 in
    // prepare.
    return "Verbindung zu Google \xC3\x9C" "bersetzung konnte nicht hergestellt werden!";
}

const char* TranslationWorkflow::notTranslatedMessageKey()
{
    return "Google hat diesen Text nicht \xC3\xBC" "bersetzen k\xC3\xB6nnen!";
}

std::shared_ptr<TranslationRun> TranslationWorkflow::prepare(TranslationHost& host)
{
    auto run = std::make_shared<TranslationRun>();
    run->copyResult = host.copyTranslatedTextToClipboard();
    run->substitute = host.substituteSelectedTextWithTranslation();
    // When the result will not go to the clipboard, the user's clipboard content is restored right
    // away rather than after the requests.
    if (!run->copyResult && !run->substitute)
        host.restoreClipboardText();

    run->sourceIndex = host.sourceIndex();
    run->targetIndex = host.targetIndex();
    run->automaticIndex = host.automaticIndex();
    // Codes and locations are copied now, on the message thread, so the worker never reads the
    // host's current state.
    run->sourceCode = host.codeAt(run->sourceIndex);
    run->targetCode = host.codeAt(run->targetIndex);
    run->locations = host.serviceLocations();
    run->curl = host.curlLibrary();
    run->targetWindow = host.targetWindow();
    run->connectionMessage = host.interfaceText(juce::String::fromUTF8(connectionMessageKey()));
    run->notTranslatedMessage = host.interfaceText(juce::String::fromUTF8(notTranslatedMessageKey()));

    const auto captured = host.capturedText();
    // Line breaks are recorded from the raw capture, before normalising turns them into spaces.
    run->lineBreaksForwards = recordLineBreaks(captured, WalkDirection::forwards);
    run->lineBreaksBackwards = recordLineBreaks(captured, WalkDirection::backwards);
    const auto cleaned = normaliseCapturedText(captured);
    run->nothingToTranslate = cleaned.isEmpty();
    run->pieces = splitIntoRequestPieces(cleaned);
    // front() always exists because splitting gives at least one piece. Only that first piece
    // decides dictionary mode.
    run->dictionaryMode = host.useGoogleDictionary() && isShortText(run->pieces.front());
    return run;
}

// Runs on the worker thread and uses only run plus catalog's codeAt and findCode. Example with a
// fixed source de and target en: a reliable detection of en swaps the pair so the text goes into
// German, de only clears the label, and fr becomes the source.
void TranslationWorkflow::performRequests(TranslationRun& run, const TranslationHost& catalog)
{
    // Blanks and slashes alone: there is nothing to ask the service about.
    if (run.nothingToTranslate)
    {
        run.result = run.notTranslatedMessage;
        return;
    }

    auto* curl = run.curl;
    const auto* cancel = &run.abandoned;
    const bool automaticSource = run.sourceIndex == run.automaticIndex;

    // Detection: always for a fixed source (to notice text already in the target
    // language), and for the dictionary, which needs a real source language.
    if (!automaticSource || run.dictionaryMode)
    {
        FetchStatus status = FetchStatus::noHandle;
        const auto answer = requestDetection(curl, run.locations, run.pieces.front(), status, cancel);
        // An unreliable detection is still accepted in dictionary mode, which needs a concrete
        // source language.
        if (status == FetchStatus::ok && isDetectionAnswer(answer) && (isReliableDetection(answer) || run.dictionaryMode))
        {
            run.detectedCode = detectedLanguageOf(answer);
            const bool isTarget = run.detectedCode == run.targetCode;
            const bool isSource = run.detectedCode == run.sourceCode;
            // With an automatic source this branch is never taken, so any detected code known to
            // the catalog becomes the source.
            if ((isTarget || isSource) && !automaticSource)
            {
                run.detectedCode = {};
                if (isTarget && !isSource)
                {
                    std::swap(run.sourceIndex, run.targetIndex);
                    std::swap(run.sourceCode, run.targetCode);
                    run.swapped = true;
                }
            }
            else if (const int position = catalog.findCode(run.detectedCode); position >= 0)
            {
                run.sourceIndex = position;
                run.sourceCode = catalog.codeAt(position);
                run.sourceReplaced = true;
            }
        }
    }

    // If abandoned during detection, no further request is started and no result is built.
    if (run.abandoned)
        return;

    // Dictionary for short texts. When it cannot be reached, the translation is asked
    // instead, so the user still gets a translation or the connection message.
    if (run.dictionaryMode && !(run.detectedCode.isEmpty() && run.sourceIndex == run.automaticIndex))
    {
        FetchStatus status = FetchStatus::noHandle;
        const auto answer = requestDictionary(curl, run.locations, run.pieces.front(), run.sourceCode, run.targetCode,
                                              status, cancel);
        if (status == FetchStatus::ok)
        {
            run.result = parseDictionaryPage(answer);
            if (run.result.isNotEmpty())
            {
                run.success = run.complete = true;
                return;
            }
        }
    }

    bool everyPiece = true;
    // Pieces are translated in order and joined with one space. A connection failure appends the
    // connection message and ends the loop, while an empty translation appends the not-translated
    // message and moves on to the next piece.
    for (size_t i = 0; i < run.pieces.size() && !run.abandoned; ++i)
    {
        FetchStatus status = FetchStatus::noHandle;
        const auto answer = requestTranslation(curl, run.locations, run.pieces[i], run.sourceCode, run.targetCode,
                                               status, cancel);
        if (status != FetchStatus::ok)
        {
            run.result << run.connectionMessage;
            everyPiece = false;
            break;
        }
        const auto translation = isTranslationAnswer(answer) ? translationOf(answer) : juce::String();
        if (translation.trim().isNotEmpty())
        {
            // The service's own detected source only fills the label when detection gave none.
            if (run.detectedCode.isEmpty())
                run.detectedCode = detectedSourceLanguageOf(answer);
            run.success = true;
            run.result << translation;
        }
        else
        {
            // An empty translation is no translation: the user sees why instead of nothing.
            everyPiece = false;
            run.result << run.notTranslatedMessage;
            if (!isTranslationAnswer(answer))
                run.result << failureDetailOf(answer);
        }
        if (i + 1 < run.pieces.size())
            run.result << " ";
    }
    // complete needs at least one translated piece, no failed piece and no abandonment. success
    // alone still lets a partial result be shown.
    run.complete = run.success && everyPiece && !run.abandoned;
}

void TranslationWorkflow::finish(TranslationRun& run)
{
    // The language the result is in decides the direction of its line breaks.
    const bool rightToLeft = host.isRightToLeftAt(run.targetIndex);
    auto result = run.result;
    if (run.success)
    {
        // Left-to-right results get their breaks before copying, so the clipboard holds them with
        // breaks. Right-to-left results are copied in logical order without breaks, and only the
        // displayed text is reordered and given breaks walking backwards.
        if (!rightToLeft)
            result = restoreLineBreaks(result, run.lineBreaksForwards, WalkDirection::forwards);
        if ((run.copyResult || run.substitute) && run.complete)
            host.setClipboardText(result);
        if (rightToLeft)
        {
            result = host.reorderSentencesForDisplay(host.toVisualOrder(result));
            result = restoreLineBreaks(result, run.lineBreaksBackwards, WalkDirection::backwards);
        }
    }
    lastResult = result;

    // The user's document only ever gets a complete translation.
    if (run.substitute && run.complete)
        host.sendPasteKeys();
    else
    {
        const auto mouse = host.mousePosition();
        auto label = run.detectedCode;
        // The label is hidden after a swap, and when it would repeat the label last shown for the
        // same window.
        if (run.swapped || (run.targetWindow == bubbleWindow && label == lastDetected))
            label = {};
        if (label.isNotEmpty())
            lastDetected = label;
        bubbleWindow = run.targetWindow;
        host.showTranslation(mouse.x, mouse.y, result, label, run.success, run.targetIndex);
    }

    // Nothing of the translation went to the clipboard: the user's content goes back.
    if ((run.copyResult || run.substitute) && !run.complete)
        host.restoreClipboardText();

    host.removeBusyCursor();
    host.clearCapturePending();
}

bool TranslationWorkflow::translateCapturedText()
{
    // Only one run at a time: a capture arriving while one is running is refused.
    if (running != nullptr)
        return false;
    // This keeps the thread assignment below from meeting a joinable thread, which would call
    // std::terminate.
    joinWorker();

    auto run = prepare(host);
    running = run;
    // The worker and the posted task hold their own reference to run, so it stays alive after
    // running is cleared or the workflow is destroyed.
    worker = std::thread([this, run] {
        performRequests(*run, host);
        if (run->abandoned)
            return;
        host.postToMessageThread([this, run] {
            // Runs on the message thread, where abandon() runs too: once abandoned,
            // the workflow may be gone, so nothing of it is touched.
            if (run->abandoned)
                return;
            // The worker posted this task as its last step, so this join only waits for it to
            // return.
            joinWorker();
            running = nullptr;
            finish(*run);
        });
    });
    return true;
}

void TranslationWorkflow::abandon()
{
    if (running != nullptr)
    {
        // Setting the flag first makes the posted task and the remaining requests back off.
        // interruptTransfer stops a request already in progress, and the join then waits for the
        // worker to end.
        running->abandoned = true;
        if (running->curl != nullptr)
            running->curl->interruptTransfer();
        running = nullptr;
    }
    joinWorker();
}

void TranslationWorkflow::joinWorker()
{
    if (worker.joinable())
        worker.join();
}
}
