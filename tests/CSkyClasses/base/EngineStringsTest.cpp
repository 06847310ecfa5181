#include "EngineStrings.h"
#include "TestBridge.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <ctime>
#include <string>

namespace {

TEST(EngineStrings, SafeCopyTruncatesAndReportsTheFullLength)
{
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(SafeStrCopy(buffer, "Jupiter", sizeof buffer), 7u);
    EXPECT_STREQ(buffer, "Jup");
    char untouched[1] = {'x'};
    EXPECT_EQ(SafeStrCopy(untouched, "Io", 0), 2u);
    EXPECT_EQ(untouched[0], 'x');
}

TEST(EngineStrings, CutsFallBetweenUTF8Characters)
{
    // "Zürich" is Z, two bytes of ü, then r: a cut after 2 bytes would split the ü.
    char three[3];
    EXPECT_EQ(SafeStrCopy(three, "Z\xC3\xBCrich", sizeof three), 7u);
    EXPECT_STREQ(three, "Z");
    char four[4];
    SafeStrCopy(four, "Z\xC3\xBCrich", sizeof four);
    EXPECT_STREQ(four, "Z\xC3\xBC");
    char site[256];
    const std::string name = std::string(254, 'a') + "\xE2\x82\xAC";  // ends with a 3-byte euro sign
    SafeStrCopy(site, name.c_str(), sizeof site);
    EXPECT_EQ(std::string(site), std::string(254, 'a'));
    char cat[6] = "ab";
    EXPECT_EQ(SafeStrCat(cat, "\xC3\xA9\xC3\xA9", sizeof cat), 6u);
    EXPECT_STREQ(cat, "ab\xC3\xA9");
}

TEST(EngineStrings, SafeCatTruncatesAndRefusesAnUnterminatedDestination)
{
    char eight[8] = "Jupi";
    EXPECT_EQ(SafeStrCat(eight, "ter", sizeof eight), 7u);
    EXPECT_STREQ(eight, "Jupiter");
    char six[6] = "Jupi";
    EXPECT_EQ(SafeStrCat(six, "ter", sizeof six), 7u);
    EXPECT_STREQ(six, "Jupit");
    char full[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(SafeStrCat(full, "ter", sizeof full), 4u + 3u);
    EXPECT_EQ(memcmp(full, "abcd", 4), 0);
}

class EngineLanguageTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        SetEngineLanguage(0);
        testbridge::ClearTranslations();
    }
};

TEST_F(EngineLanguageTest, OutOfRangeIndexesChangeNothing)
{
    SetEngineLanguage(3);
    SetEngineLanguage(14);
    EXPECT_EQ(GetEngineLanguage(), 3);
    SetEngineLanguage(-1);
    EXPECT_EQ(GetEngineLanguage(), 3);
}

TEST_F(EngineLanguageTest, LanguageSwitchesTheTimeLocale)
{
    SetEngineLanguage(3);
    std::tm march = {};
    march.tm_mon = 2;
    march.tm_mday = 1;
    march.tm_year = 124;
    char text[64];
    strftime(text, sizeof text, "%B", &march);
    EXPECT_STREQ(text, "März");
    // Setting the current index again leaves LC_TIME alone, even when something else changed it.
    setlocale(LC_TIME, "C");
    SetEngineLanguage(3);
    strftime(text, sizeof text, "%B", &march);
    EXPECT_STREQ(text, "March");
}

TEST_F(EngineLanguageTest, LocaleCodesMapToIndexes)
{
    EXPECT_EQ(EngineLanguageForLocale("pt-PT"), 8);
    EXPECT_EQ(EngineLanguageForLocale("zh-Hans"), 9);
    EXPECT_EQ(EngineLanguageForLocale("sv"), 0);
    EXPECT_STREQ(EngineLanguageLocaleCode(13), "el");
}

TEST_F(EngineLanguageTest, LocalizedCopyAndFormatTranslateOnlyOutsideEnglish)
{
    testbridge::SetTranslation("Moon", "Lune");
    testbridge::SetTranslation("%d moons", "%d lunes");
    char buffer[16];
    LocalizedStrCopy(buffer, "Moon", sizeof buffer);
    EXPECT_STREQ(buffer, "Moon");

    SetEngineLanguage(2);
    LocalizedStrCopy(buffer, "Moon", sizeof buffer);
    EXPECT_STREQ(buffer, "Lune");
    char exact[4];
    LocalizedStrCopy(exact, "Moon", sizeof exact);  // strncpy semantics: no terminator
    EXPECT_EQ(memcmp(exact, "Lune", 4), 0);
    LocalizedFormat(buffer, 8, "%d moons", 95);
    EXPECT_STREQ(buffer, "95 lune");

    {
        EnglishLanguageScope english;
        EXPECT_EQ(GetEngineLanguage(), 0);
    }
    EXPECT_EQ(GetEngineLanguage(), 2);
}

}  // namespace
