#include "CatalogFixtures.h"
#include "CSkyDatabase.h"
#include "CSkyDataFile.h"
#include "TemporaryPaths.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

// The stars file needs its name, Bayer, variable, Flamsteed, HR and discoverer indexes.
CSkyDataWriter StarsCatalogueCSkyDatabase(bool withDiscoverers = true)
{
    CSkyDataWriter writer = SmallCatalogue();
    writer.addNumberEntry((int64_t(1) << 56) | 1901, 0, 0);
    writer.addNumberEntry((int64_t(2) << 56) | 6101, 0, 1);
    writer.addNumberEntry((int64_t(3) << 56) | 2101, 0, 2);
    if (withDiscoverers) writer.addNumberEntry((int64_t(30) << 56) | 10001, 1, 0);
    return writer;
}

class DatabaseTest : public ::testing::Test {
protected:
    DatabaseTest()
    {
        folder_ = testpaths::MakeTemporaryFolder("skydb");
        database_ = std::make_unique<CSkyDatabase>(folder_.c_str());
    }
    ~DatabaseTest() override
    {
        database_.reset();
        fs::remove_all(folder_);
    }
    std::string write(const CSkyDataWriter& writer, const std::string& name,
                      CSkyDataWriter::ByteOrder order = CSkyDataWriter::ByteOrder::kLittle)
    {
        std::string path = folder_ + "/" + name;
        bool folderForm = !name.empty() && name.back() == '/';
        EXPECT_TRUE(writer.write(path.c_str(), order,
                                 folderForm ? CSkyDataWriter::Form::kFolder : CSkyDataWriter::Form::kSingleFile));
        return path;
    }

    FixtureCodecScope codec_;
    std::string folder_;
    std::unique_ptr<CSkyDatabase> database_;
};

TEST(DatabaseFolders, DataAndLocalDirectoriesEndWithSlash)
{
    CSkyDatabase database("");
    char buffer[1024];
    EXPECT_STREQ(database.getDataDirectory(buffer, sizeof buffer), "");
    database.setDataDirectory("/opt/sky/SkyData");
    EXPECT_STREQ(database.getDataDirectory(buffer, sizeof buffer), "/opt/sky/SkyData/");
    database.setDataDirectory("/opt/sky/SkyData/");
    EXPECT_STREQ(database.getDataDirectory(buffer, sizeof buffer), "/opt/sky/SkyData/");
    database.setLocalDirectory("/home/u/Documents/Catalogs");
    EXPECT_STREQ(database.getLocalDirectory(buffer, sizeof buffer), "/home/u/Documents/Catalogs/");
    database.setDataDirectory("");
    EXPECT_STREQ(database.getDataDirectory(buffer, sizeof buffer), "");
    char small[6];
    EXPECT_STREQ(database.getLocalDirectory(small, sizeof small), "/home");
}

TEST(DatabaseLocale, NumbersStayLocaleIndependent)
{
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    CSkyDatabase database("");
    char text[32];
    snprintf(text, sizeof text, "%.1f", 2.5);
    EXPECT_STREQ(text, "2.5");
    unsetenv("LC_ALL");
    setlocale(LC_ALL, "C");
}

TEST_F(DatabaseTest, OpensEachCatalogueOnceAndAnswersEveryCode)
{
    write(StarsCatalogueCSkyDatabase(), "Stars.skydat");
    write(SmallCatalogue(), "DoubleStars.skydat/", CSkyDataWriter::ByteOrder::kBig);
    write(SmallCatalogue(), "DeepSky.skydat");
    write(SmallCatalogue(), "Constellations.skydat", CSkyDataWriter::ByteOrder::kBig);
    write(SmallCatalogue(true), "GAIAStars.skydat");
    CSkyDataFile* stars = database_->openStarsFile("Stars.skydat");
    ASSERT_NE(stars, nullptr);
    EXPECT_EQ(database_->openStarsFile("Stars.skydat"), stars);
    EXPECT_TRUE(stars->root()->isLoaded());
    EXPECT_TRUE(stars->findIndex(4)->isLoaded());
    CSkyDataFile* doubles = database_->openDoubleStarsFile("DoubleStars.skydat/");
    ASSERT_NE(doubles, nullptr);
    EXPECT_EQ(database_->getDataFile(kDoubleStarsFile), doubles);
    EXPECT_EQ(database_->getDoubleStarsFile(), doubles);
    CSkyDataFile* deepSky = database_->openDeepSkyDataFile((folder_ + "/DeepSky.skydat").c_str());
    ASSERT_NE(deepSky, nullptr);
    EXPECT_TRUE(deepSky->findIndex(0)->isLoaded());
    CSkyDataFile* constellations = database_->openConstellationsFile("Constellations.skydat");
    ASSERT_NE(constellations, nullptr);
    EXPECT_TRUE(constellations->findRegion(9)->isLoaded());
    EXPECT_NE(database_->openGAIAStarsFile("GAIAStars.skydat"), nullptr);
    EXPECT_FALSE(database_->getGAIAStarsFile()->root()->isLoaded());
    EXPECT_EQ(database_->openTychoStarsFile("TychoStars.skydat"), nullptr);
    EXPECT_EQ(database_->getDataFile(kTychoStarsFile), nullptr);
    EXPECT_EQ(database_->getDataFile(0), nullptr);
    EXPECT_EQ(database_->getDataFile(10), nullptr);

    database_->closeDataFile(kDoubleStarsFile);
    EXPECT_EQ(database_->getDoubleStarsFile(), nullptr);
    database_->closeDataFile(55);
    EXPECT_EQ(database_->getStarsFile(), stars);
}

TEST_F(DatabaseTest, StarsFileWithoutOneOfItsIndexesIsDiscarded)
{
    write(StarsCatalogueCSkyDatabase(false), "Stars.skydat");
    EXPECT_EQ(database_->openStarsFile("Stars.skydat"), nullptr);
    EXPECT_EQ(database_->getStarsFile(), nullptr);
    EXPECT_EQ(database_->getHRSkyObjectID(1), nullptr);
}

TEST_F(DatabaseTest, SolarSystemFileIsInstalledOrHandedOver)
{
    write(SmallCatalogue(), "SolarSystem.skydat");
    CSkyDataFile* installed = database_->openSolarSystemFile("SolarSystem.skydat", true);
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(database_->getSolarSystemFile(), installed);
    EXPECT_TRUE(installed->findIndex(0)->isLoaded());
    CSkyDataFile* loose = database_->openSolarSystemFile("SolarSystem.skydat", false);
    ASSERT_NE(loose, nullptr);
    EXPECT_NE(loose, installed);
    EXPECT_EQ(database_->getSolarSystemFile(), installed);
    delete loose;
    CSkyDataFile* replacement = database_->openSolarSystemFile("SolarSystem.skydat", true);
    EXPECT_EQ(database_->getSolarSystemFile(), replacement);
    delete installed;  // the previous file belongs to whoever asked for the replacement
}

TEST_F(DatabaseTest, HRNumbersAndReferencesResolveToObjects)
{
    write(StarsCatalogueCSkyDatabase(), "Stars.skydat", CSkyDataWriter::ByteOrder::kBig);
    ASSERT_NE(database_->openStarsFile("Stars.skydat"), nullptr);
    EXPECT_EQ(database_->getHRSkyObjectID(0), nullptr);
    EXPECT_EQ(database_->getHRSkyObjectID(9111), nullptr);
    for (int hr = 1; hr <= 14; hr++) {
        const SkyObjectID* id = database_->getHRSkyObjectID(hr);
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->file, kStarsFile);
        bool resident = false;
        CSkyObject* object = database_->getSkyObject(id, &resident);
        ASSERT_NE(object, nullptr) << hr;
        EXPECT_TRUE(resident);
        EXPECT_EQ(FixtureNumber(object), uint32_t(hr));
    }
    // Numbers in no catalogue stay zero-filled: place (0, 0, 0) of no open file.
    const SkyObjectID* missing = database_->getHRSkyObjectID(9000);
    EXPECT_EQ(missing->catalogNumber, 0);
    EXPECT_EQ(database_->getSkyObject(missing, nullptr), nullptr);

    SkyObjectID empty;
    ClearSkyObjectID(&empty);
    EXPECT_EQ(database_->getSkyObject(&empty, nullptr), nullptr);
    EXPECT_EQ(database_->getSkyObject(nullptr, nullptr), nullptr);

    // A reference into a purged region gives a new resident object once the region is reloaded.
    SkyObjectID id = *database_->getHRSkyObjectID(9);
    database_->getStarsFile()->findRegion(id.region)->unloadObjects();
    bool resident = false;
    CSkyObject* again = database_->getSkyObject(&id, &resident);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(resident);
    EXPECT_EQ(FixtureNumber(again), 9u);
}

TEST_F(DatabaseTest, IdsAreFilledFromObjects)
{
    write(SmallCatalogue(), "Stars.skydat");
    CSkyDataFile file((folder_ + "/Stars.skydat").c_str());
    ASSERT_GT(file.readHeader(), 0);
    bool resident = false;
    CSkyObject* object = file.getObject(5, 0, &resident);
    ASSERT_NE(object, nullptr);
    SkyObjectID id;
    database_->makeSkyObjectID(&id, kStarsFile, 5, 0, object);
    EXPECT_EQ(id.file, kStarsFile);
    EXPECT_EQ(id.region, 5u);
    EXPECT_EQ(id.catalogNumber, FixtureCatalogNumber(10));
    EXPECT_STREQ(id.name, "Object 10");
    EXPECT_EQ(id.type, CSkyObject::getType(object));
    database_->fillSkyObjectID(&id, 2, 9, 1, 0, "A name that is much longer than thirty-one characters", 3);
    EXPECT_EQ(strlen(id.name), 31u);
    EXPECT_FALSE(database_->findProxyObjectID(nullptr, 2, 9, 1));
    EXPECT_TRUE(database_->isDeepSkyObjectID(&(id = SkyObjectID{9, 0, 0, 0, "", 0})));
    EXPECT_FALSE(database_->isDeepSkyObjectID(nullptr));
}

TEST(SkyObjectIDValues, ConstantsAndTests)
{
    SkyObjectID id;
    MakeMoonSkyObjectID(&id);
    EXPECT_EQ(id.file, 1);
    EXPECT_EQ(id.region, 0u);
    EXPECT_EQ(id.index, 10);
    EXPECT_EQ(id.catalogNumber, 301);
    EXPECT_EQ(id.type, 31);
    EXPECT_STREQ(id.name, "Moon");
    EXPECT_TRUE(IsSolarSystemObjectID(&id));
    SkyObjectID earth;
    MakeEarthSkyObjectID(&earth);
    EXPECT_EQ(earth.index, 3);
    EXPECT_EQ(earth.catalogNumber, 3);
    SkyObjectID sun;
    MakeSunSkyObjectID(&sun);
    EXPECT_EQ(sun.index, 0);
    EXPECT_EQ(sun.type, 30);

    SkyObjectID other = id;
    strcpy(other.name, "Luna");
    EXPECT_TRUE(SkyObjectIDsEqual(&id, &other));
    EXPECT_FALSE(SkyObjectIDsEqual(&id, nullptr));
    EXPECT_FALSE(SkyObjectIDsEqual(&id, &earth));

    ClearSkyObjectID(&id);
    EXPECT_EQ(id.file, 65535);
    EXPECT_EQ(id.region, 4294967295u);
    EXPECT_TRUE(IsSkyObjectIDEmpty(&id));
    EXPECT_TRUE(IsSkyObjectIDEmpty(nullptr));
    EXPECT_FALSE(IsSolarSystemObjectID(&id));
    SkyObjectID onlyIndex = earth;
    onlyIndex.index = 65535;
    EXPECT_TRUE(IsSkyObjectIDEmpty(&onlyIndex));
}

}  // namespace
