// Pieces of the language set-up and the option defaults of start-up.
#include "app/language_setup.h"
#include "core/heap.h"
#include "game/game_options.h"
#include "platform/file_api.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace
{

TEST(LanguageSetup, RegionComesFromTheCountryList)
{
    struct Case
    {
        const char* country;
        std::uint8_t region;
    } cases[] = {{"JP", 0}, {"US", 1}, {"DE", 2}, {"GB", 2}, {"SE", 2}, {"AT", 2},
                 {"CH", 3}, {"NO", 3}, {"--", 3}, {"", 3},   {"jp", 3}, {nullptr, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(Region_FromCountry(c.country), c.region) << (c.country ? c.country : "(null)");
}

TEST(LanguageSetup, VoiceArchiveSuffixByTextLanguage)
{
    const char* expected[] = {"JP", "EN", "GE", "FR", "SP", "IT"};
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(Language_VoiceSuffix(i), expected[i]);
    EXPECT_STREQ(Language_VoiceSuffix(-1), "EN");
    EXPECT_STREQ(Language_VoiceSuffix(6), "EN");
}

TEST(LanguageSetup, DefaultsFillTheSettingsAndLeaveTheLanguagesAlone)
{
    GameOptions& o = GameOptions_Get();
    o = GameOptions{};
    o.textLanguage = 2;
    o.daoInput = 1;
    o.invertX = 1;
    Options_SetDefaults();
    EXPECT_EQ(o.textLanguage, 2);
    EXPECT_EQ(o.daoInput, 1);
    EXPECT_EQ(o.invertX, 0);
    EXPECT_EQ(o.settings8, 1);
    EXPECT_EQ(o.cameraSensitivity, 4);
    EXPECT_EQ(o.displayAdjustA, 4);
    EXPECT_EQ(o.displayAdjustB, 4);
    EXPECT_EQ(o.displayScalePercent, 100);
    EXPECT_EQ(o.padInUse, 1);
    EXPECT_EQ(o.settings18, 9);
    const std::uint16_t a[] = {61, 45, 39, 35, 61, 50, 61};
    const std::uint16_t b[] = {68, 44, 43, 33, 70, 30, 67};
    for (int i = 0; i < kRecognitionLanguageCount; ++i)
    {
        EXPECT_EQ(o.recognitionTableA[i], a[i]);
        EXPECT_EQ(o.recognitionTableB[i], b[i]);
    }
    o = GameOptions{};
}

TEST(LanguageSetup, DaoInputIsClampedToZeroOrOne)
{
    ASSERT_EQ(Mem_InitHeaps(), S_OK);
    {
        TempWorkFolder folder;
        ASSERT_EQ(FileSystem_Init(), S_OK);
        struct Case
        {
            const char* text;
            std::uint8_t expected;
        } cases[] = {{"[GameOption]\r\nDaoInput=1\r\n", 1},     {"[GameOption]\r\nDaoInput=\"1\"\r\n", 1},
                     {"[GameOption]\r\nDaoInput=5\r\n", 1},     {"[GameOption]\r\nDaoInput=-3\r\n", 0},
                     {"[GameOption]\r\nDaoInput=0\r\n", 0},     {"[Other]\r\nDaoInput=1\r\n", 0},
                     {"[GameOption]\r\nDaoInput=banana\r\n", 0}};
        for (const Case& c : cases)
        {
            folder.Write("profile.ini", c.text);
            EXPECT_EQ(Profile_ReadDaoInput("profile.ini"), c.expected) << c.text;
        }
        EXPECT_EQ(Profile_ReadDaoInput("missing.ini"), 0);
        FileSystem_Shutdown();
    }
    Mem_ShutdownHeaps();
}

} // namespace
