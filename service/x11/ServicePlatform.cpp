/*
 * Supplies the Linux defaults: the system dictd folder, and an Apertium sentence engine that gets
 * its default modes folder when no data folder is given.
 */
#include "ApertiumTranslator.h"
#include "DictionaryLibrary.h"
#include "SentenceEngine.h"

namespace polyglade
{
std::string DictionaryLibrary::defaultFolder()
{
    return "/usr/share/dictd";
}

std::unique_ptr<SentenceEngine> makeSentenceEngine(const std::string& dataFolder, const SentenceEngine::Resting& resting)
{
    return std::make_unique<ApertiumTranslator>(dataFolder.empty() ? ApertiumTranslator::defaultModesFolder : dataFolder,
                                                resting);
}
}
