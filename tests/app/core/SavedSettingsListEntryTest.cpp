// Saved settings entries: filling from a document file, and reading and rewriting single keys of
// the text they carry.
#include "SavedSettingsListEntry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(SavedSettingsListEntry, RewritingAKeyKeepsEveryOtherPieceOfTheText)
{
    struct Case {
        const char* text;
        const char* key;
        const char* value;
        const char* result;
    };
    const Case cases[] = {
        {"A=1\nB=2", "B", "3", "A=1\nB=3\n"},
        // A final line feed leaves an empty last piece, which gains its own line feed.
        {"A=1\n", "A", "2", "A=2\n\n"},
        // Carriage return and line feed are two breaks: an empty line follows every line.
        {"A=1\r\nB=2\r\n", "A", "5", "A=5\n\nB=2\n\n\n"},
        // The "=" is part of the match: ShowStar is not ShowStars.
        {"ShowStars=1\nShowStar=0", "ShowStar", "1", "ShowStars=1\nShowStar=1\n"},
        // Every matching line, nested or not, but never an indented one.
        {"N=a\nO=BeginObject\nN=b\n\tN=c\nEndObject=O", "N", "z", "N=z\nO=BeginObject\nN=z\n\tN=c\nEndObject=O\n"},
    };
    for (const Case& c : cases) {
        app::UserSavedSettingsListEntry entry;
        entry.setSkysetData(c.text);
        entry.replaceValueForKey(c.key, c.value);
        EXPECT_EQ(entry.skysetData(), c.result) << c.text;
    }
    app::UserSavedSettingsListEntry entry;
    EXPECT_FALSE(entry.valueForKey("A")) << "no text";
    entry.setSkysetData("AB=0\nA=1=2\nA=3");
    EXPECT_EQ(entry.valueForKey("A"), "1=2");
    EXPECT_FALSE(entry.valueForKey("C"));
    EXPECT_TRUE(entry.userObject());
    EXPECT_FALSE(app::StaticSavedSettingsListEntry().userObject());
}

TEST(SavedSettingsListEntry, AFileGivesTitleDescriptionRevisionAndText)
{
    const fs::path folder = fs::path(ZENITHARA_BINARY_DIR) / "test-output" / "saved-settings";
    fs::create_directories(folder);
    const fs::path named = folder / "Orion.skyset", unnamed = folder / "Winter Sky.skyset";
    const std::string text =
        "ZenitharaSettingsVersion=4.2\nSavedSettingsName=Orion rising\n"
        "SavedSettingsDescription=Looking east\n";
    std::ofstream(named) << text;
    std::ofstream(unnamed) << "Latitude=10\n";

    app::UserSavedSettingsListEntry entry;
    entry.initWithFileAtPath(named.string());
    EXPECT_EQ(entry.title(), "Orion rising");
    EXPECT_EQ(entry.fileDescription(), "Looking east");
    EXPECT_EQ(entry.revision(), 4);
    EXPECT_EQ(entry.skysetData(), text);
    EXPECT_FALSE(entry.locked());

    app::UserSavedSettingsListEntry other;
    other.initWithFileAtPath(unnamed.string());
    EXPECT_EQ(other.title(), "Winter Sky") << "listed under its file name";
    EXPECT_EQ(other.fileDescription(), "");
    EXPECT_EQ(other.revision(), 3);

    app::UserSavedSettingsListEntry missing;
    missing.initWithFileAtPath((folder / "gone.skyset").string());
    EXPECT_EQ(missing.title(), "gone");
    EXPECT_EQ(missing.revision(), 3);
    EXPECT_TRUE(missing.locked());
}

}  // namespace
