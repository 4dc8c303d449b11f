/*
 * Checks that SerbianScript converts Latin to Cyrillic and back, so that every case round-trips,
 * including the digraphs in lower and upper case. Characters outside the Serbian alphabets, digits
 * and punctuation must pass through unchanged.
 */
#include "SerbianScript.h"

#include <gtest/gtest.h>

using polyglade::SerbianScript;

TEST(SerbianScript, LettersAndDigraphsMapBothWays)
{
    const struct
    {
        const char* latin;
        const char* cyrillic;
    } cases[] = {
        {"Mačka spava na kauču u kući.", "Мачка спава на каучу у кући."},
        {"Ljubav, njiva i džep; đak i šećer.", "Љубав, њива и џеп; ђак и шећер."},
        {"LJUBAV NJIVA DŽEP", "ЉУБАВ ЊИВА ЏЕП"},
        {"Beograd 2024: ćao!", "Београд 2024: ћао!"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(SerbianScript::toCyrillic(c.latin), c.cyrillic) << c.latin;
        EXPECT_EQ(SerbianScript::toLatin(c.cyrillic), c.latin) << c.cyrillic;
    }
}

TEST(SerbianScript, WhatSerbianDoesNotWriteStaysAsItIs)
{
    // q, w, x, y are no Serbian letters; Russian and Macedonian letters are not Serbian ones.
    EXPECT_EQ(SerbianScript::toCyrillic("q w x y, 42 %"), "q w x y, 42 %");
    // Cyrillic letters of other languages must not be mapped to Latin, and the empty string
    // converts to itself.
    EXPECT_EQ(SerbianScript::toLatin("щ ѓ ы ё"), "щ ѓ ы ё");
    EXPECT_EQ(SerbianScript::toLatin(""), "");
}
