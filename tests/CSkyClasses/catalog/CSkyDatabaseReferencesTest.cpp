// Object references through settings trees, re-validation after a catalogue changes, proxies,
// and the solar-system, constellation and HR lookups of the database.
#include "CatalogFixtures.h"
#include "CBinaryStar.h"
#include "CConstellation.h"
#include "CPlanet.h"
#include "CPlanetFeature.h"
#include "CSettings.h"
#include "CSkyDatabase.h"
#include "CSkyDataFile.h"
#include "CStar.h"
#include "SkyObjects.h"
#include "TemporaryPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

CSkyDataWriter StarsCatalogue()
{
    CSkyDataWriter writer = SmallCatalogue();
    for (int code : {1, 2, 3, 30}) writer.addNumberEntry((int64_t(code) << 56) | 10001, 0, 0);
    return writer;
}

// The same stars, with Object 9 moved from region 9 to the end of region 5.
CSkyDataWriter MovedStarsCatalogue()
{
    CSkyDataWriter writer;
    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
    for (uint32_t region : {0u, 1u, 9u, 5u}) writer.addRegion(region, 0, 9, lo, hi);
    uint32_t number = 1;
    const uint32_t layout[][2] = {{0, 3}, {1, 4}, {9, 1}, {5, 6}};
    for (const auto& [region, count] : layout)
        for (uint32_t i = 0; i < count; i++, number++) {
            uint32_t n = number == 9 ? 14 : number == 14 ? 9 : number;
            AddFixtureRecord(writer, region, 1 + int(n % 6), n, 0.5f * n, "Object " + std::to_string(n));
        }
    for (int code : {1, 2, 3, 30}) writer.addNumberEntry((int64_t(code) << 56) | 10001, 0, 0);
    return writer;
}

// The Sun, the planets, the Moon, Io, an Earth satellite and two lunar features, written by the
// classes themselves.
CSkyDataWriter SolarSystemCatalogue()
{
    CSkyDataWriter writer;
    const float box[3] = {0, 0, 0};
    writer.addRegion(0, -26.7f, 30, box, box);
    const struct {
        int type;
        int number;
        int primary;
        const char* name;
    } bodies[] = {{30, 0, 0, "Sun"},     {30, 1, 0, "Mercury"}, {30, 2, 0, "Venus"},  {30, 3, 0, "Earth"},
                  {30, 4, 0, "Mars"},    {30, 5, 0, "Jupiter"}, {30, 6, 0, "Saturn"}, {30, 7, 0, "Uranus"},
                  {30, 8, 0, "Neptune"}, {30, 9, 0, "Pluto"},   {31, 301, 3, "Moon"}, {31, 501, 5, "Io"},
                  {35, 25544, 3, "ISS"}};
    for (const auto& body : bodies) {
        std::unique_ptr<CSkyObject> object(CreateSkyObject(body.type));
        CPlanet* planet = AsPlanet(object.get());
        planet->setNumber(body.number);
        planet->setPrimary(body.primary);
        planet->setName(body.name);
        EXPECT_GE(writer.addObject(0, planet), 0) << body.name;
    }
    for (const char* name : {"Tycho", "Copernicus"}) {
        CSettings* list = new CSettings("CommonName", name);
        CSettings::appendString(list, "Pxyz", "0.1,0.2,0.97");
        CSettings::appendInt(list, "Planet_index", 10);
        std::unique_ptr<CSkyObject> feature(CreateSkyObject(kTypeFeature));
        EXPECT_TRUE(feature->readFromCSettings(list));
        EXPECT_GE(writer.addObject(0, feature.get()), 0) << name;
        DeleteCSettingsTree(list);
    }
    return writer;
}

class ReferencesTest : public ::testing::Test {
protected:
    ReferencesTest() { folder_ = testpaths::MakeTemporaryFolder("skyref"); }
    ~ReferencesTest() override
    {
        database_.reset();
        fs::remove_all(folder_);
    }
    // A new database over the catalogues written so far.
    void open(const CSkyDataWriter& stars)
    {
        database_.reset();
        ASSERT_TRUE(stars.write((folder_ + "/Stars.skydat").c_str(), CSkyDataWriter::ByteOrder::kBig,
                                CSkyDataWriter::Form::kSingleFile));
        database_ = std::make_unique<CSkyDatabase>(folder_.c_str());
        ASSERT_NE(database_->openStarsFile("Stars.skydat"), nullptr);
    }
    static std::string text(const CSettings* list)
    {
        std::string out;
        for (const CSettings* node = list; node; node = node->next)
            out += std::string(node->name) + "=" + (node->value ? node->value : "") + ";";
        return out;
    }

    FixtureCodecScope codec_;
    std::string folder_;
    std::unique_ptr<CSkyDatabase> database_;
};

TEST_F(ReferencesTest, ReferenceRoundTripsThroughSettings)
{
    open(StarsCatalogue());
    SkyObjectID id = *database_->getHRSkyObjectID(9);
    CSettings* list = database_->writeSkyObjectIDToCSettings(&id, false);
    EXPECT_EQ(text(list), "ObjectID=2,9,1;CommonName=Object 9;CatalogNumber=HR 9;Type=SMxV;");
    SkyObjectID read;
    ASSERT_TRUE(database_->readSkyObjectIDFromCSettings(&read, list));
    EXPECT_TRUE(SkyObjectIDsEqual(&read, &id));
    EXPECT_STREQ(read.name, "Object 9");
    EXPECT_EQ(read.catalogNumber, FixtureCatalogNumber(9));
    EXPECT_EQ(read.type, 4);
    DeleteCSettingsTree(list);

    // Without its file the reference is written from what it holds.
    read.file = kTychoStarsFile;
    CSettings* stored = database_->writeSkyObjectIDToCSettings(&read, true);
    EXPECT_EQ(text(stored), "ObjectID=6,9,1;CommonName=Object 9;CatalogNumber=HR 9;");
    DeleteCSettingsTree(stored);
}

TEST_F(ReferencesTest, MovedObjectIsFoundAgainByNumberOrName)
{
    open(StarsCatalogue());
    SkyObjectID nine = *database_->getHRSkyObjectID(9);
    CSettings* withNumber = database_->writeSkyObjectIDToCSettings(&nine, false);
    CSettings* nameOnly = new CSettings("ObjectID", "2,9,1");
    CSettings::appendString(nameOnly, "CommonName", "Object 9");

    open(MovedStarsCatalogue());
    SkyObjectID read;
    ASSERT_TRUE(database_->readSkyObjectIDFromCSettings(&read, withNumber));
    EXPECT_EQ(read.file, 2);
    EXPECT_EQ(read.region, 5u);
    EXPECT_EQ(read.index, 5);
    EXPECT_EQ(FixtureNumber(database_->getSkyObject(&read, nullptr)), 9u);
    ASSERT_TRUE(database_->readSkyObjectIDFromCSettings(&read, nameOnly));
    EXPECT_EQ(read.region, 5u);
    EXPECT_EQ(read.index, 5);

    // An ID validated by its own name moves the same way.
    SkyObjectID stale = nine;
    strcpy(stale.name, "Object 9");
    EXPECT_TRUE(database_->validateSkyObjectID(&stale));
    EXPECT_EQ(stale.region, 5u);
    DeleteCSettingsTree(withNumber);
    DeleteCSettingsTree(nameOnly);
}

TEST_F(ReferencesTest, UnresolvableReferenceBecomesProxy)
{
    open(StarsCatalogue());
    CSettings* list = new CSettings("ObjectID", "2,77,3");
    CSettings::appendString(list, "CommonName", "Lost Star");
    CSettings::appendString(list, "CatalogNumber", "HR 4000");
    CSettings::appendString(list, "Type", "Sxxx");
    CSettings::appendString(list, "RA", "1.25");
    CSettings::appendString(list, "Dec", "0.5");
    SkyObjectID id;
    // The proxy's lines are diagnostics, written only when debugging.
    setenv("ZENITHARA_DEBUG", "1", 1);
    testing::internal::CaptureStderr();
    bool read = database_->readSkyObjectIDFromCSettings(&id, list);
    std::string output = testing::internal::GetCapturedStderr();
    unsetenv("ZENITHARA_DEBUG");
    ASSERT_TRUE(read) << output;
    EXPECT_NE(output.find("attempting to create proxy object for SkyObjectID Lost Star"), std::string::npos);
    EXPECT_NE(output.find("created proxy object for SkyObjectID Lost Star"), std::string::npos);
    EXPECT_EQ(id.file, 2);
    EXPECT_EQ(id.region, 77u);
    EXPECT_EQ(id.index, 3);

    CSkyDataFile* user = database_->getUserObjectFile();
    ASSERT_NE(user, nullptr);
    ASSERT_EQ(user->root()->objectCount(), 1);
    bool resident = false;
    CSkyObject* proxy = database_->getSkyObject(&id, &resident);
    ASSERT_NE(proxy, nullptr);
    EXPECT_TRUE(resident);
    EXPECT_EQ(proxy, user->root()->object(0));
    EXPECT_EQ(FixtureName(proxy), "Lost Star");

    // The proxy's own place reports the reference it stands for, in IDs and in documents.
    SkyObjectID proxyId;
    database_->fillSkyObjectID(&proxyId, kUserObjectFile, 0, 0, 0, "Lost Star", 1);
    EXPECT_TRUE(SkyObjectIDsEqual(&proxyId, &id));
    SkyObjectID mapped;
    ASSERT_TRUE(database_->findProxyObjectID(&mapped, 2, 77, 3));
    EXPECT_EQ(mapped.file, kUserObjectFile);
    SkyObjectID atProxy = mapped;
    CSettings* written = database_->writeSkyObjectIDToCSettings(&atProxy, false);
    EXPECT_EQ(text(written).substr(0, 18), "ObjectID=2,77,3;Co");
    DeleteCSettingsTree(written);

    // Reading the same reference again makes no second proxy; the name index serves it.
    ASSERT_TRUE(database_->readSkyObjectIDFromCSettings(&id, list));
    EXPECT_EQ(user->root()->objectCount(), 1);
    CIndexEntry* results[2];
    int n = user->searchIndices(0, "Lost", 0, results, 2);
    EXPECT_EQ(n, 1);
    FreeIndexResults(results, n);
    DeleteCSettingsTree(list);
}

TEST_F(ReferencesTest, ListWithoutPlace)
{
    open(StarsCatalogue());
    testing::internal::CaptureStdout();
    // Without a type the designation parser picks the star file and the reference is found.
    CSettings* found = new CSettings("CatalogNumber", "HR 12");
    SkyObjectID id;
    EXPECT_TRUE(database_->readSkyObjectIDFromCSettings(&id, found));
    EXPECT_EQ(id.file, 2);
    EXPECT_EQ(FixtureNumber(database_->getSkyObject(&id, nullptr)), 12u);
    // With a type the names are searched in no file and a proxy is made.
    CSettings* typed = new CSettings("CommonName", "Object 12");
    CSettings::appendString(typed, "Type", "Sxxx");
    CSettings::appendString(typed, "RA", "1.25");
    CSettings::appendString(typed, "Dec", "0.5");
    EXPECT_TRUE(database_->readSkyObjectIDFromCSettings(&id, typed));
    EXPECT_EQ(id.file, 65535);
    ASSERT_NE(database_->getUserObjectFile(), nullptr);
    EXPECT_EQ(FixtureName(database_->getUserObjectFile()->root()->object(0)), "Object 12");
    // The empty place stays empty: it does not lead to that proxy.
    EXPECT_EQ(database_->getSkyObject(&id, nullptr), nullptr);
    // Neither resolvable nor typed: false, and the ID keeps what the document said.
    CSettings* lost = new CSettings("CommonName", "Nowhere");
    EXPECT_FALSE(database_->readSkyObjectIDFromCSettings(&id, lost));
    EXPECT_STREQ(id.name, "Nowhere");
    EXPECT_TRUE(IsSkyObjectIDEmpty(&id));
    testing::internal::GetCapturedStdout();
    for (CSettings* list : {found, typed, lost}) DeleteCSettingsTree(list);
}

TEST_F(ReferencesTest, PlacesOutOfRangeReadAsEmpty)
{
    open(StarsCatalogue());
    const struct {
        const char* place;
        bool found;
    } cases[] = {
        {"2,9,1", true},  {"2,9", false},      {"70000,9,1", false}, {"2,9,65536", false},
        {"x,9,1", false}, {"-1,-1,-1", false}, {"2,-1,1", true},  // no region, but the name is found again in file 2
    };
    for (const auto& c : cases) {
        CSettings* list = new CSettings("ObjectID", c.place);
        CSettings::appendString(list, "CommonName", "Object 9");
        SkyObjectID id;
        testing::internal::CaptureStdout();
        bool read = database_->readSkyObjectIDFromCSettings(&id, list);
        testing::internal::GetCapturedStdout();
        // A place out of range reads as the empty place, which is searched in no file.
        EXPECT_EQ(read, c.found) << c.place;
        EXPECT_EQ(IsSkyObjectIDEmpty(&id), !c.found) << c.place;
        DeleteCSettingsTree(list);
    }
}

TEST_F(ReferencesTest, IdentityMatchingRules)
{
    open(StarsCatalogue());
    SkyObjectID nine = *database_->getHRSkyObjectID(9);  // a star of type 4 named "Object 9", HR 9
    const char* right[] = {"Object 9"};
    const char* wrong[] = {"Object 8", "Object 7"};
    const char* numberTexts[] = {"HR 9"};
    const char* otherNumbers[] = {"HR 8", "HR 7"};
    struct Case {
        const char* const* names;
        int nameCount;
        const char* const* texts;
        int textCount;
        int type;
        bool aggressive;
        bool expected;
    } cases[] = {
        {right, 1, numberTexts, 1, 4, false, true},
        {right, 1, nullptr, 0, 1, false, true},  // the star kinds 1 to 6 count as one
        {right, 1, nullptr, 0, 9, false, false},  // another type
        {right, 1, nullptr, 0, 9, true, true},  // same class when aggressive
        {right, 1, nullptr, 0, 12, true, false},  // deep sky is another class
        {wrong, 2, nullptr, 0, 0, false, false},  // two names, none matching
        {wrong, 1, nullptr, 0, 0, false, true},  // one name is always satisfied
        {wrong, 2, otherNumbers, 2, 0, true, false},  // aggressive: both scores 0
        {wrong, 2, numberTexts, 1, 0, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            database_->skyObjectIDMatches(&nine, c.names, c.nameCount, c.texts, c.textCount, c.type, c.aggressive),
            c.expected)
            << (c.names[0]) << " type " << c.type;
}

TEST_F(ReferencesTest, HRStarsAreHeldUntilTheNextCall)
{
    open(StarsCatalogue());
    EXPECT_EQ(database_->getStarByHRNumber(0), nullptr);
    EXPECT_EQ(database_->getStarByHRNumber(9111), nullptr);
    CStar* first = database_->getStarByHRNumber(3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FixtureNumber(first), 3u);
    CStar* second = database_->getStarByHRNumber(13);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(FixtureNumber(second), 13u);

    CBinaryStar binary(kTypeBinaryStar);
    EXPECT_EQ(database_->getBinaryPrimaryStar(&binary), nullptr);  // no primary recorded
    binary.setPrimaryRegion(9);
    binary.setPrimaryIndex(1);
    CStar* primary = database_->getBinaryPrimaryStar(&binary);
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(FixtureNumber(primary), 9u);
    EXPECT_EQ(database_->getBinaryPrimaryStar(nullptr), nullptr);
}

TEST_F(ReferencesTest, SolarSystemBodiesAndConstellations)
{
    ASSERT_TRUE(SolarSystemCatalogue().write((folder_ + "/SolarSystem.skydat").c_str(), CSkyDataWriter::ByteOrder::kBig,
                                             CSkyDataWriter::Form::kSingleFile));
    CSkyDataWriter constellations;
    const float box[3] = {0, 0, 0};
    constellations.addRegion(0, 0, 0, box, box);
    AddFixtureRecord(constellations, 0, 40, 1, 0, "Andromeda");
    AddFixtureRecord(constellations, 0, 40, 2, 0, "Antlia");
    ASSERT_TRUE(constellations.write((folder_ + "/Constellations.skydat").c_str(), CSkyDataWriter::ByteOrder::kLittle,
                                     CSkyDataWriter::Form::kSingleFile));
    // Real records, read by the classes that wrote them.
    SetSkyRecordCodec(nullptr);
    database_ = std::make_unique<CSkyDatabase>(folder_.c_str());
    EXPECT_EQ(database_->getSun(), nullptr);
    ASSERT_NE(database_->openSolarSystemFile("SolarSystem.skydat", true), nullptr);
    SetSkyRecordCodec(&kFixtureCodec);
    ASSERT_NE(database_->openConstellationsFile("Constellations.skydat"), nullptr);
    SetSkyRecordCodec(nullptr);

    SkyObjectID sun, moon;
    bool resident = false;
    EXPECT_EQ(database_->getSkyObject(MakeSunSkyObjectID(&sun), &resident), database_->getSun());
    EXPECT_TRUE(resident);
    EXPECT_EQ(database_->getEarth()->getNumber(), 3);
    EXPECT_EQ(database_->findPlanetByNumber(301), database_->getMoon());
    EXPECT_EQ(database_->findPlanetByNumber(25544), nullptr);
    EXPECT_EQ(database_->findSatelliteByNumber(25544)->getNumber(), 25544);
    SkyObjectID found;
    ASSERT_TRUE(database_->findSkyObjectIDOfObject(database_->getMoon(), &found));
    MakeMoonSkyObjectID(&moon);
    EXPECT_TRUE(SkyObjectIDsEqual(&found, &moon));
    EXPECT_EQ(found.catalogNumber, 301);
    EXPECT_EQ(found.type, 31);
    EXPECT_STREQ(found.name, "Moon");
    ASSERT_TRUE(database_->getPlanetSkyObjectID(501, &found));
    EXPECT_EQ(found.index, 11);
    EXPECT_FALSE(database_->getPlanetSkyObjectID(42, &found));

    // The Moon orbits the Earth, Io record 5 (Jupiter), the Sun nothing.
    EXPECT_EQ(database_->getPrimaryBody(database_->getMoon()), database_->getEarth());
    EXPECT_EQ(database_->getPrimaryBody(database_->findPlanetByNumber(501))->getNumber(), 5);
    EXPECT_EQ(database_->getPrimaryBody(database_->findSatelliteByNumber(25544)), database_->getEarth());
    EXPECT_EQ(database_->getPrimaryBody(nullptr), nullptr);
    // Features of the Moon (record 10) are records 13 and 14.
    CPlanetFeature* tycho = database_->getSolarSystemFeature(13);
    ASSERT_NE(tycho, nullptr);
    EXPECT_STREQ(tycho->getNameText(), "Tycho");
    EXPECT_EQ(database_->getPlanetOfFeature(tycho), database_->getMoon());
    EXPECT_EQ(database_->getSolarSystemFeature(3), nullptr);
    uint16_t features[4] = {};
    EXPECT_EQ(database_->getFeaturesOfPlanet(database_->getMoon(), features, 4), 2);
    EXPECT_EQ(features[0], 13);
    EXPECT_EQ(features[1], 14);
    EXPECT_EQ(database_->getFeaturesOfPlanet(database_->getMoon(), features, 1), 1);
    EXPECT_EQ(database_->getFeaturesOfPlanet(database_->getMoon(), nullptr, 0), 2);
    EXPECT_EQ(database_->getFeaturesOfPlanet(database_->getEarth(), features, 4), 0);
    // The body-number index reaches the last moon of Pluto.
    EXPECT_EQ(database_->bodyRecordIndex(905), SolarSystemBodyRecordIndex(905));
    EXPECT_GE(database_->bodyRecordIndex(905), 0);
    EXPECT_EQ(database_->bodyRecordIndex(906), -1);

    EXPECT_EQ(database_->findConstellationByNumber(2)->getNumber(), 2);
    EXPECT_EQ(database_->findConstellationByName("Andromeda")->getNumber(), 1);
    EXPECT_EQ(database_->findConstellationByName("andromeda"), nullptr);
    EXPECT_EQ(database_->findConstellationByNumber(3), nullptr);
}

}  // namespace
