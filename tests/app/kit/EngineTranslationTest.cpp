/*
 * Checks how engine texts are translated, from reading a table file to the strings the engine's
 * helpers return. The first tests feed text straight to the table parser and count the entries it
 * keeps and rejects. The others write a small French table to a temporary folder, point the kit at
 * it and choose a language, then call the engine's translation functions. Folder and language are
 * settings shared by the whole process, so they are set before each of these tests and put back
 * after it. The last test reads the real tables instead.
 */
#include "EngineStrings.h"
#include "EngineTranslation.h"
#include "StringTable.h"
#include "TemporaryPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kEnglish = 0;
constexpr int kFrench = 2;
constexpr int kGerman = 3;
constexpr int kJapanese = 6;

TEST(StringTable, TranslationsMustReadTheArgumentsTheirKeysRead)
{
    // A translation used as a format with other conversions than its key would read arguments
    // that are not there: such entries are skipped; reordered positional ones read the same.
    kit::StringTable table;
    int malformed = table.parse(
        "\"%s Opposition\" = \"Opposition de %s\";\n"
        "\"%.2f days old\" = \"%.1f jours, 100%%\";\n"
        "\"%1$s of %2$s\" = \"%2$s : %1$s\";\n"
        "\"%s Transit\" = \"%d Transit\";\n"
        "\"%s Eclipse\" = \"%s %s\";\n"
        "\"%s Shadow\" = \"Ombre\";\n"
        "\"Moon\" = \"Lune %n\";\n"
        "\"%d of %d\" = \"%*d\";\n");
    // Of eight entries three stay: the same %s, a %.2f turned into %.1f (both read a double, and
    // %% reads nothing), and the swapped positions. Rejected are a changed type, an extra
    // argument, a missing one, %n and the starred width.
    EXPECT_EQ(malformed, 5);
    EXPECT_EQ(table.size(), 3u);
    ASSERT_NE(table.find("%s Opposition"), nullptr);
    EXPECT_EQ(table.find("%s Transit"), nullptr);
    EXPECT_EQ(table.find("Moon"), nullptr);
}

TEST(StringTable, ParsesEntriesEscapesAndComments)
{
    kit::StringTable table;
    int malformed = table.parse(
        "\xEF\xBB\xBF// a comment\n"
        "\"Sun\" = \"Soleil\";\r\n"
        "   \n"
        "\t\"  Moon\\n\"=\"Lune\" ;  \n"
        "\"Say \\\"hi\\\"\" = \"back\\\\slash\\ttab\\r\";\n"
        "\"Sun\" = \"Soleil levant\";\n"
        "\"no semicolon\" = \"x\"\n"
        "\"bad escape\" = \"\\q\";\n"
        "\"unterminated = \"x\";\n"
        "\"trailing\" = \"x\"; junk\n"
        "plain words\n"
        "\"last\" = \"no final line break\";");
    // The five are the missing semicolon, the unknown escape, the unclosed key, the junk after an
    // entry and the plain words. The byte order mark, comment and blank line are not counted.
    EXPECT_EQ(malformed, 5);
    // Five entries are well formed, but "Sun" appears twice and takes one place.
    EXPECT_EQ(table.size(), 4u);
    EXPECT_EQ(*table.find("Sun"), "Soleil levant");  // a later entry replaces an earlier one
    EXPECT_EQ(*table.find("  Moon\n"), "Lune");
    EXPECT_EQ(*table.find("Say \"hi\""), "back\\slash\ttab\r");
    EXPECT_EQ(*table.find("last"), "no final line break");
    EXPECT_EQ(table.find("no semicolon"), nullptr);
    // Keys are matched with their case.
    EXPECT_EQ(table.find("sun"), nullptr);
}

class EngineTranslationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = testpaths::MakeTemporaryFolder("kit-strings");
        ASSERT_FALSE(folder_.empty());
        std::filesystem::create_directories(folder_ / "strings" / "fr.lproj");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the kit is pointed at the folder.
        std::ofstream(folder_ / "strings" / "fr.lproj" / "CSkyClasses.strings")
            << "\"Moon\" = \"Lune\";\n"
               "\"  Moon\\n\" = \" Lune \";\n"
               "\"\\tNew moon \" = \"Nouvelle lune\";\n"
               "\"%d planets\" = \"%d planètes\";\n"
               "\"Blank\" = \"   \";\n"
               "\" \" = \"espace\";\n"
               "\"\xE2\x80\x83Wide\xE2\x80\xA8\" = \"\xE3\x80\x80Large\";\n";
        kit::SetStringTablesFolder(folder_.string());
        SetEngineLanguage(kFrench);
    }
    // The settings are put back before the folder is deleted, so that the kit is not left pointing
    // at a folder that is gone.
    void TearDown() override
    {
        SetEngineLanguage(kEnglish);
        kit::SetStringTablesFolder(ZENITHARA_TEST_RESOURCES_DIR);
        std::filesystem::remove_all(folder_);
    }
    std::filesystem::path folder_;
};

TEST_F(EngineTranslationTest, EnglishAndEmptyTextsComeBackAsTheSamePointer)
{
    const char* moon = "Moon";
    const char* empty = "";
    // These checks compare pointers, not texts: a translated language answers from another buffer,
    // while English hands back the input itself.
    EXPECT_NE(LocalizeEngineString(moon), moon);
    EXPECT_EQ(LocalizeEngineString(empty), empty);
    EXPECT_EQ(LocalizeEngineString(nullptr), nullptr);
    SetEngineLanguage(kEnglish);
    EXPECT_EQ(LocalizeEngineString(moon), moon);
}

TEST_F(EngineTranslationTest, TranslationKeepsTheInputsOwnBlanks)
{
    struct Case {
        const char* input;
        const char* expected;
    } cases[] = {
        {"Moon", "Lune"},
        {"  Moon\n", "  Lune\n"},  // the translation's own blanks give way to the input's
        {"\tNew moon ", "\tNouvelle lune "},
        {"Blank", ""},  // a translation of blanks only leaves nothing
        {" ", " "},  // nothing but blanks: the input comes back
        {"\xE2\x80\x83Wide\xE2\x80\xA8", "\xE2\x80\x83Large\xE2\x80\xA8"},  // Unicode spaces and separators
        {"Not in the table", "Not in the table"},
        {" Moon", " Moon"},  // the whole text, blanks included, is the key
    };
    for (const Case& c : cases) {
        // For "  Moon\n" the whole text finds " Lune ", which is trimmed to "Lune" and given the
        // input's two blanks and line break. " Moon" has no entry of its own and so stays
        // untranslated.
        const char* result = LocalizeEngineString(c.input);
        EXPECT_STREQ(result, c.expected) << c.input;
        EXPECT_NE(result, c.input) << c.input;  // always a buffer of the kit in a translated language
    }
}

TEST_F(EngineTranslationTest, InvalidUtf8ComesBackUnchanged)
{
    // Covers missing and stray bytes, overlong forms, a surrogate, a code point beyond the Unicode
    // range and a sequence cut off at the end. Each must come back as the same pointer, even where
    // it contains "Moon".
    for (const char* bad : {"\xC3(", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "Moon\xE2\x82",
                            "\xFF", "\x80Moon"}) {
        EXPECT_EQ(LocalizeEngineString(bad), bad);
    }
    const char* good = "\xF0\x9F\x8C\x99 crescent";  // four-byte sequences are fine
    EXPECT_STREQ(LocalizeEngineString(good), good);
}

TEST_F(EngineTranslationTest, ResultsStayValidAcrossLaterTranslationsAndThreads)
{
    std::vector<const char*> results;
    // Makes one result fewer than the ring holds, so the first must still be intact when the last
    // is made.
    for (size_t i = 0; i + 1 < kit::kTranslationRingSize; i++) results.push_back(LocalizeEngineString("Moon"));
    for (const char* result : results) EXPECT_STREQ(result, "Lune");

    std::vector<std::thread> threads;
    // Each thread counts in its own element and the vector never grows, so no lock is needed. The
    // counts are checked only after all threads are joined.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 2000; i++) {
                const char* a = LocalizeEngineString("  Moon\n");
                const char* b = LocalizeEngineString("Missing");
                if (strcmp(a, "  Lune\n") != 0 || strcmp(b, "Missing") != 0) failures[t]++;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int failed : failures) EXPECT_EQ(failed, 0);
}

TEST_F(EngineTranslationTest, EngineHelpersTranslateThroughTheKit)
{
    char text[64];
    // The format is translated first and filled in afterwards, so the key is "%d planets" and not
    // "8 planets".
    EXPECT_STREQ(LocalizedFormat(text, sizeof text, "%d planets", 8), "8 planètes");
    EXPECT_STREQ(LocalizedStrCopy(text, "Moon", sizeof text), "Lune");

    // A language without a table file translates nothing.
    SetEngineLanguage(kJapanese);
    EXPECT_STREQ(LocalizeEngineString("Moon"), "Moon");
}

TEST_F(EngineTranslationTest, ShippedTablesLoad)
{
    // The language is still French from SetUp; only the folder changes, and the new table must be
    // used at once.
    kit::SetStringTablesFolder(ZENITHARA_TEST_RESOURCES_DIR);
    EXPECT_STREQ(LocalizeEngineString("Moon"), "Lune");
    SetEngineLanguage(kGerman);
    EXPECT_STREQ(LocalizeEngineString("Moon"), "Mond");

    for (const char* code : {"fr", "de"}) {
        std::string path =
            std::string(ZENITHARA_TEST_RESOURCES_DIR) + "/strings/" + code + ".lproj/CSkyClasses.strings";
        std::ifstream file(path);
        std::string text((std::istreambuf_iterator<char>(file)), {});
        kit::StringTable table;
        EXPECT_EQ(table.parse(text), 0) << code;
        // A file that could not be opened reads as empty text with no malformed lines, so the size
        // is what shows that a table was there.
        EXPECT_GT(table.size(), 0u) << code;
    }
}

}  // namespace
