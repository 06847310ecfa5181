// The record tables beside the default catalogues (types and first names): a search by number
// that reads them instead of decoding regions finds exactly what decoding finds, and a table that
// does not belong to its catalogue is never used. Skipped when the default data is not built.
#include "CSkyDatabase.h"
#include "CSkyDataFile.h"
#include "CSkyDataRegion.h"
#include "CSkyObject.h"
#include "CSkyRecordIdentities.h"
#include "DefaultSkyDatabase.h"
#include "MissingPeer.h"
#include "SkyObjectID.h"
#include "TemporaryPaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kLargeFiles[] = {kStarsFile, kTychoStarsFile, kDeepSkyFile};
constexpr int kFilesWithTables[] = {kStarsFile, kDeepSkyFile};

void UnloadTree(CSkyDataRegion* region)
{
    if (!region) return;
    region->unloadObjects();
    for (int k = 0; k < 8; k++) UnloadTree(region->child(k));
}

int LoadedRegions(const CSkyDataRegion* region)
{
    if (!region) return 0;
    int n = region->isLoaded() ? 1 : 0;
    for (int k = 0; k < 8; k++) n += LoadedRegions(region->child(k));
    return n;
}

struct TempFolder {
    fs::path path;
    TempFolder() { path = testpaths::MakeTemporaryFolder("zenithara-records"); }
    ~TempFolder() { fs::remove_all(path); }
};

// The default catalogues once more, linked from a folder without the tables: searches decode.
std::unique_ptr<CSkyDatabase> OpenWithoutTables(const fs::path& folder)
{
    for (const char* name :
         {"SolarSystem.skydat", "Stars.skydat", "TychoStars.skydat", "DeepSky.skydat", "Constellations.skydat"})
        fs::create_symlink(fs::path(DefaultSkyDataFolder()) / name, folder / name);
    auto database = std::make_unique<CSkyDatabase>((folder.string() + "/").c_str());
    database->openSolarSystemFile("SolarSystem.skydat", true);
    database->openStarsFile("Stars.skydat");
    database->openTychoStarsFile("TychoStars.skydat");
    database->openDeepSkyDataFile("DeepSky.skydat");
    database->openConstellationsFile("Constellations.skydat");
    return database;
}

std::string Describe(const SkyObjectID& id)
{
    return std::to_string(id.file) + "/" + std::to_string(id.region) + "/" + std::to_string(id.index) + " #" +
           std::to_string(id.catalogNumber) + " type " + std::to_string(id.type) + " '" +
           std::string(id.name, strnlen(id.name, sizeof id.name)) + "'";
}

}  // namespace

TEST(RecordTableSearch, NumberSearchesFindWhatDecodingFinds)
{
    std::unique_ptr<CSkyDatabase> tables = OpenDefaultSkyDatabase();
    if (!tables) SKIP_MISSING_PEER() << "the default sky data has not been built";
    for (int file : kFilesWithTables) ASSERT_NE(tables->getDataFile(file)->recordIdentities(), nullptr) << file;
    TempFolder folder;
    std::unique_ptr<CSkyDatabase> decoding = OpenWithoutTables(folder.path);
    for (int file : kLargeFiles) ASSERT_EQ(decoding->getDataFile(file)->recordIdentities(), nullptr) << file;

    // Bare numbers (every catalogue's object of that number), designations and their beginnings,
    // and names, which always decode.
    const char* const texts[] = {"1",   "7",     "12",   "31",    "224",     "3000", "32349",
                                 "HIP", "HIP 3", "HD 4", "SAO 1", "HR 2491", "M",    "M3",
                                 "NGC", "NGC 2", "IC 1", "C 14",  "ADS 10",  "Al",   "Sirius"};
    // An open filter, and one with a magnitude limit, which needs the objects themselves.
    const std::function<void(CSkyDatabase&)> filters[] = {
        [](CSkyDatabase&) {}, [](CSkyDatabase& db) { db.searchQuery().magnitudeMax = 6.0f; }};
    static SkyObjectID expected[10000], found[10000];
    for (bool all : {false, true}) {
        for (const auto& filter : filters) {
            for (const char* text : texts) {
                for (int file : kLargeFiles) UnloadTree(tables->getDataFile(file)->root());
                for (CSkyDatabase* db : {tables.get(), decoding.get()}) {
                    db->resetSearchFilter();
                    filter(*db);
                    db->setListAllMatches(all);
                }
                const int n = decoding->searchByText(text, expected, 10000);
                const int m = tables->searchByText(text, found, 10000);
                ASSERT_EQ(m, n) << text << (all ? " (every match)" : "");
                for (int i = 0; i < n; i++) ASSERT_EQ(Describe(found[i]), Describe(expected[i])) << text << " #" << i;
            }
        }
    }
    // A bare number with an open filter leaves the large catalogues' regions as they were.
    for (int file : kLargeFiles) UnloadTree(tables->getDataFile(file)->root());
    tables->resetSearchFilter();
    EXPECT_GT(tables->searchByText("1", found, 500), 100);
    for (int file : kLargeFiles) EXPECT_EQ(LoadedRegions(tables->getDataFile(file)->root()), 0) << file;
}

TEST(RecordTableSearch, TableOfAnotherOrDamagedFileIsRefused)
{
    const fs::path deepSky = fs::path(DefaultSkyDataFolder()) / "DeepSky.skydat";
    if (!fs::exists(deepSky)) SKIP_MISSING_PEER() << "the default sky data has not been built";
    TempFolder folder;
    CSkyDataFile catalogue(deepSky.c_str());
    ASSERT_GE(catalogue.readHeader(), 0);
    const std::string written = (folder.path / "DeepSky.ids").string();
    ASSERT_TRUE(CSkyRecordIdentities::write(catalogue, written));
    EXPECT_EQ(LoadedRegions(catalogue.root()), 0);  // the writer leaves the regions as it found them
    std::ifstream in(written, std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // The written table: a record's type and first name are those of the decoded object.
    std::unique_ptr<CSkyRecordIdentities> table = CSkyRecordIdentities::load(written, catalogue);
    ASSERT_NE(table, nullptr);
    bool resident = false;
    CSkyObject* object = catalogue.getObject(1, 0, &resident);
    ASSERT_NE(object, nullptr);
    int type = -1;
    const char* name = nullptr;
    ASSERT_TRUE(table->find(1, 0, &type, &name));
    EXPECT_EQ(type, CSkyObject::getType(object));
    EXPECT_FALSE(table->find(1, catalogue.findRegion(1)->recordCount(), &type, &name));
    EXPECT_FALSE(table->find(999999, 0, &type, &name));

    struct Damage {
        const char* what;
        std::function<void(std::string&)> apply;
    };
    const Damage damages[] = {
        {"another magic", [](std::string& b) { b[0] = 'X'; }},
        {"another version", [](std::string& b) { b[4] = 2; }},
        {"another catalogue size", [](std::string& b) { b[8] ^= 1; }},
        {"a region fewer", [](std::string& b) { b[16] -= 1; }},
        {"another record count", [](std::string& b) { b[20 + 4] ^= 1; }},
        {"an offset past the end", [](std::string& b) { b[20 + 8 + 3] = char(0x7f); }},
        {"cut short", [](std::string& b) { b.resize(b.size() - 1); }},
        {"only the header", [](std::string& b) { b.resize(10); }},
        {"empty", [](std::string& b) { b.clear(); }},
    };
    for (const Damage& damage : damages) {
        std::string bytes = good;
        damage.apply(bytes);
        const fs::path damaged = folder.path / "damaged.ids";
        std::ofstream(damaged, std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_EQ(CSkyRecordIdentities::load(damaged.string(), catalogue), nullptr) << damage.what;
    }
    EXPECT_EQ(CSkyRecordIdentities::load((folder.path / "missing.ids").string(), catalogue), nullptr);
    // The table of one catalogue does not serve another.
    CSkyDataFile stars((fs::path(DefaultSkyDataFolder()) / "Stars.skydat").c_str());
    ASSERT_GE(stars.readHeader(), 0);
    EXPECT_EQ(CSkyRecordIdentities::load(written, stars), nullptr);
    EXPECT_FALSE(stars.loadRecordIdentities(written.c_str()));
    EXPECT_EQ(stars.recordIdentities(), nullptr);
}
