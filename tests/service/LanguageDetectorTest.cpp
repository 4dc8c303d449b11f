#include "LanguageCodes.h"
#include "LanguageDetector.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

using polyglade::LanguageDetector;

namespace
{
struct Figures
{
    int messages = 0, right = 0, reliable = 0, reliableWrong = 0;
    std::map<std::string, int> confusions; // "truth->answer" among the reliable ones
};

Figures measure(const std::vector<std::string>& userLanguages)
{
    std::ifstream in(POLYGLADE_DETECTION_MESSAGES);
    Figures figures;
    std::string line;
    while (std::getline(in, line))
    {
        const size_t tab = line.find('\t');
        if (line.empty() || line.front() == '#' || tab == std::string::npos)
            continue;
        const std::string language = line.substr(0, tab);
        const auto result = LanguageDetector::detect(line.substr(tab + 1), userLanguages);
        ++figures.messages;
        figures.right += result.language == language;
        figures.reliable += result.isReliable;
        if (result.isReliable && result.language != language)
        {
            ++figures.reliableWrong;
            ++figures.confusions[language + "->" + result.language];
        }
        EXPECT_TRUE(result.language.empty() || polyglade::isCatalogCode(result.language)) << line;
    }
    return figures;
}
}

// The labelled set: short messages (four words or more) of free software translated by
// people into the catalog's languages. What is called reliable must be right, and most
// messages must still be called reliable.
TEST(LanguageDetector, WhatItCallsReliableIsRightOnTranslatedMessages)
{
    for (const auto& userLanguages : {std::vector<std::string>{}, std::vector<std::string>{"en", "de"},
                                      std::vector<std::string>{"no", "ms", "en"}})
    {
        const auto figures = measure(userLanguages);
        ASSERT_GT(figures.messages, 2000);
        const double reliableShare = 100.0 * figures.reliable / figures.messages;
        const double wrongShare = 100.0 * figures.reliableWrong / figures.reliable;
        std::string confusions;
        for (const auto& [pair, count] : figures.confusions)
            confusions += " " + pair + ":" + std::to_string(count);
        std::printf("user languages %zu: %d messages, %.1f%% right, %.1f%% reliable, %.2f%% of those wrong;%s\n",
                    userLanguages.size(), figures.messages, 100.0 * figures.right / figures.messages, reliableShare,
                    wrongShare, confusions.c_str());
        EXPECT_GE(reliableShare, 80.0);
        EXPECT_LE(wrongShare, 2.0);
    }
}

TEST(LanguageDetector, CloseLanguagesAndLanguagesOutsideTheCatalog)
{
    const struct
    {
        const char* text;
        std::string language; // the answer; "" for none
        bool reliable;
    } cases[] = {
        // Serbo-Croatian: Latin letters are Croatian to the catalog, Cyrillic ones Serbian.
        {"Datoteka se ne može otvoriti jer je oštećena.", "hr", true},
        {"Molimo sačekajte dok se instalacija ne završi.", "hr", true}, // Serbian or Bosnian words
        {"Ђаци су отишли кући после часа.", "sr", true},
        {"Молимо сачекајте док се инсталација не заврши, хвала.", "sr", false}, // could be Macedonian
        // Macedonian and Bulgarian letters rule each other out, but the words decide little.
        {"Датотеката не може да се отвори бидејќи е оштетена.", "mk", false},
        {"Файлът не може да бъде отворен, защото е повреден.", "bg", false},
        {"Non foi posíbel abrir o ficheiro porque está danado.", "gl", false},
        {"Não foi possível abrir o ficheiro porque está danificado.", "pt", true},
        {"No se ha podido abrir el archivo porque está dañado.", "es", true},
        {"Fail tidak dapat dibuka kerana telah rosak.", "ms", true},
        {"Berkas tidak dapat dibuka karena sudah rusak.", "id", true},
        {"Filen kunne ikke åbnes, fordi den er beskadiget.", "da", false},
        {"Filen kunne ikke åpnes fordi den er skadet.", "no", true},
        // Kinyarwanda and Malagasy have no catalog entry: no answer rather than a wrong one.
        {"Dosiye ntishobora gufungurwa kuko yangiritse cyane.", "", false},
        {"Tsy afaka nosokafana ny rakitra satria simba izy.", "", false},
        // A script only one catalog language writes settles it, short or not.
        {"הקובץ לא נמצא", "iw", true},
        {"Το αρχείο δεν βρέθηκε", "el", true},
        // Few words with a technical term: English by default, not for certain.
        {"Il numero di colonne è insufficiente.", "en", false},
    };
    for (const auto& c : cases)
    {
        const auto result = LanguageDetector::detect(c.text);
        EXPECT_EQ(result.language, c.language) << c.text;
        EXPECT_EQ(result.isReliable, c.reliable) << c.text;
    }
}

TEST(LanguageDetector, TheUsersOwnLanguagesDecideBetweenRelatives)
{
    const std::string malay = "Sila tunggu sebentar sementara fail disimpan."; // also Indonesian
    EXPECT_EQ(LanguageDetector::detect(malay).language, "ms");
    EXPECT_EQ(LanguageDetector::detect(malay, {"ms", "en"}).language, "ms");
    const auto forIndonesian = LanguageDetector::detect(malay, {"id", "en"});
    EXPECT_EQ(forIndonesian.language, "id");
    EXPECT_FALSE(forIndonesian.isReliable);
    // A foreign text stays foreign: the user's languages are no reason to take it for theirs.
    const auto foreign = LanguageDetector::detect("Das Haus ist groß und der Garten ist schön.", {"nl", "en"});
    EXPECT_EQ(foreign.language, "de");
    EXPECT_TRUE(foreign.isReliable);
}
