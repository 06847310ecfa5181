// Equipment, indicators and places of earlier versions' files become records once, and the files
// go; with the application's sink, records of the user profile.
#include "Client.h"
#include "Equipment.h"
#include "FOVIndicator.h"
#include "LegacyImport.h"
#include "ObservingSite.h"
#include "OrbitraUserAccount.h"
#include "Paths.h"
#include "RunLoop.h"
#include "Settings.h"
#include "UserProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Records what the conversion adds; adds of the named equipment fail.
struct RecordingSink : app::LegacyImportSink {
    // A failing add calls back at once and leaves no trace: the record is neither stored nor
    // counted. The counts are what equipmentCount reports, so a failed record never widens the
    // range of positions an indicator may refer to.
    void addEquipment(const app::LegacyEquipment& equipment, AddFailed failed) override
    {
        if (equipment.name == failingName) {
            failed("offline");
            return;
        }
        equipment_.push_back(equipment);
        counts[equipment.type]++;
    }
    // Looks the type up with find, because operator[] would insert an entry and cannot be used in
    // a const method. A type that was never added counts zero.
    int equipmentCount(const std::string& type) const override
    {
        auto it = counts.find(type);
        return it == counts.end() ? 0 : it->second;
    }
    // Failures are simulated for equipment alone; indicators and sites are always accepted here.
    void addFOVIndicator(const app::LegacyFOVIndicator& indicator, AddFailed) override
    {
        indicators.push_back(indicator);
    }
    void addObservingSite(const app::LegacySite& site, AddFailed) override { sites.push_back(site); }
    void log(const std::string& line) override { logs.push_back(line); }

    // No equipment in these tests has this name, so every add succeeds until a case sets another
    // one. An empty string would instead match equipment that has no name.
    std::string failingName = "-";
    std::vector<app::LegacyEquipment> equipment_;
    std::map<std::string, int> counts;
    std::vector<app::LegacyFOVIndicator> indicators;
    std::vector<app::LegacySite> sites;
    std::vector<std::string> logs;
};

// The Documents folder of a home of the test case's own while it runs.
class LegacyImport : public ::testing::Test {
protected:
    // The order matters: the old home is saved first, the case's folder is emptied, the variable
    // is set, and only then is the Documents folder asked for, so that it belongs to the new home.
    void SetUp() override
    {
        // Copied into a string at once, because the setenv below may invalidate the pointer getenv
        // returned.
        if (const char* home = std::getenv("ZENITHARA_HOME")) previous = home;
        // One home per case: ctest runs the cases side by side, and each empties its home first.
        const fs::path home =
            fs::path(ZENITHARA_BINARY_DIR) / "test-output" /
            ("legacy-home-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(home);
        setenv("ZENITHARA_HOME", home.c_str(), 1);
        documents = fnd::Paths::documentsDirectory();
    }
    void TearDown() override
    {
        // An unset variable and an empty one both leave previous empty, and both end up unset.
        if (previous.empty())
            unsetenv("ZENITHARA_HOME");
        else
            setenv("ZENITHARA_HOME", previous.c_str(), 1);
    }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before an import reads it. A stream makes no folders, so the Documents folder must
    // already exist.
    void write(const char* name, const std::string& text) { std::ofstream(fs::path(documents) / name) << text; }

    std::string previous;
    fs::path documents;
    RecordingSink sink;
};

TEST_F(LegacyImport, EquipmentAndIndicatorsBecomeRecordsOnce)
{
    app::LegacyImport::importLegacyEquipmentFromFile(sink);
    EXPECT_TRUE(sink.equipment_.empty());
    EXPECT_TRUE(sink.logs.empty()) << "no file: nothing, not even a log line";

    // Each record stands between a BeginObject and an EndObject line, and its fields carry the
    // record's name as a prefix. Positions in ScopeFOV count from zero within one kind of
    // equipment: scope 1 is the Refractor and eyepiece 0 the Plossl.
    std::string text =
        "EquipmentScope=BeginObject\nEquipmentScopeName=Dob\nEquipmentScopeAperture=254\n"
        "EquipmentScopeFocalLength=1200\nEndObject=EquipmentScope\n"
        "EquipmentScope=BeginObject\nEquipmentScopeName=Refractor\nEquipmentScopeAperture=80\n"
        "EquipmentScopeFocalLength=480\nEndObject=EquipmentScope\n"
        "EquipmentEyepiece=BeginObject\nEquipmentEyepieceName=Plossl\nEquipmentEyepieceFocalLength=25\n"
        "EquipmentEyepieceAFOV=52\nEndObject=EquipmentEyepiece\n"
        "EquipmentCamera=BeginObject\nEquipmentCameraName=DSLR\nEquipmentCameraWidth=22.3\n"
        "EquipmentCameraHeight=14.9\nEquipmentCameraOffsetX=0.5\nEndObject=EquipmentCamera\n"
        "EquipmentBarlowReducer=BeginObject\nEquipmentBarlowReducerName=Broken\nEndObject=EquipmentBarlowReducer\n"
        "ScopeFOV=BeginObject\nScopeFOVScopeIndex=1\nScopeFOVEyepieceIndex=0\nScopeFOVCameraIndex=3\n"
        "ScopeFOVUseCustomKey=0\nEndObject=ScopeFOV\n"
        "ScopeFOV=BeginObject\nEndObject=ScopeFOV\n";
    // Four more indicators after the two above make six, one beyond the five that are kept.
    for (int i = 2; i < 6; i++) text += "ScopeFOV=BeginObject\nScopeFOVOn=0\nEndObject=ScopeFOV\n";
    write("Equipment.txt", text);
    sink.failingName = "Broken";
    app::LegacyImport::importLegacyEquipmentFromFile(sink);

    // Five pieces of equipment are in the file; the Barlow reducer is refused by the sink, which
    // leaves two telescopes, the eyepiece and the camera.
    ASSERT_EQ(sink.equipment_.size(), 4u);
    EXPECT_EQ(sink.equipment_[0].type, "telescope");
    EXPECT_EQ(sink.equipment_[1].name, "Refractor");
    EXPECT_EQ(sink.equipment_[1].focalLength, 480);
    EXPECT_EQ(sink.equipment_[2].apparentFOV, 52);
    const app::LegacyEquipment& camera = sink.equipment_[3];
    EXPECT_EQ(camera.type, "camera");
    // The file gives the sensor's size, not its pixel count. With the pixel size of 5 expected
    // below, 22.3 * 1000 / 5 = 4460 across and 14.9 * 1000 / 5 = 2980 down.
    EXPECT_EQ(camera.sensorWidth, 4460);
    EXPECT_EQ(camera.sensorHeight, 2980);
    EXPECT_EQ(camera.pixelWidth, 5);
    EXPECT_EQ(camera.pixelHeight, 5);
    EXPECT_EQ(camera.offsetX, 0.5);
    // A field the file does not have comes out as an empty string.
    EXPECT_EQ(camera.make, "");
    ASSERT_EQ(sink.logs.size(), 1u);
    // The index counts within the kind: the reducer is the fifth piece of equipment in the file
    // but the first of its own kind, so it is 0. The failure does not end the conversion, as the
    // indicators after it are still read.
    EXPECT_EQ(sink.logs[0], "Unable to import Barlow or reducer at index 0 from settings file with error offline");

    ASSERT_EQ(sink.indicators.size(), 5u) << "a sixth indicator is ignored";
    const app::LegacyFOVIndicator& first = sink.indicators[0];
    // Positions within range pass unchanged. The record asks for camera 3 while one camera was
    // counted, so that link becomes -1, the same value as for the binoculars it never mentions.
    EXPECT_EQ(first.telescope, 1);
    EXPECT_EQ(first.eyepiece, 0);
    EXPECT_EQ(first.camera, -1) << "outside the user's cameras";
    EXPECT_EQ(first.binoculars, -1);
    EXPECT_FALSE(first.useCustomFOV);
    // A record without fields still becomes an indicator, filled with defaults: switched on, a
    // custom field of 1 by 0, and no equipment.
    const app::LegacyFOVIndicator& bare = sink.indicators[1];
    EXPECT_TRUE(bare.fovOn);
    EXPECT_TRUE(bare.useCustomFOV);
    EXPECT_EQ(bare.customFOV, 1);
    EXPECT_EQ(bare.customFOVHeight, 0);
    EXPECT_EQ(bare.telescope, -1);
    // The last of the five kept comes from the loop above, where ScopeFOVOn=0 overrides the
    // default of on.
    EXPECT_FALSE(sink.indicators[4].fovOn);

    // The file goes even though one record failed, so the Barlow reducer is not tried again by the
    // second import.
    EXPECT_FALSE(fs::exists(documents / "Equipment.txt"));
    app::LegacyImport::importLegacyEquipmentFromFile(sink);
    EXPECT_EQ(sink.equipment_.size(), 4u) << "converted once";
}

TEST_F(LegacyImport, PlacesBecomeObservingSitesOnce)
{
    // The second place has no fields at all. It is not skipped but becomes a site with an empty
    // name at latitude 0.
    write("Locations.txt",
          "UserLocation=BeginObject\nUserLocationName=Backyard\nUserLocationLongitude=-71.1\n"
          "UserLocationLatitude=42.4\nUserLocationAltitude=35\nUserLocationTimezone=-5\n"
          "EndObject=UserLocation\nUserLocation=BeginObject\nEndObject=UserLocation\n");
    app::LegacyImport::readUserLocations(sink);
    ASSERT_EQ(sink.sites.size(), 2u);
    EXPECT_EQ(sink.sites[0].name, "Backyard");
    EXPECT_EQ(sink.sites[0].longitude, -71.1);
    EXPECT_EQ(sink.sites[0].latitude, 42.4);
    EXPECT_EQ(sink.sites[0].elevation, 35);
    EXPECT_EQ(sink.sites[0].timeZone, -5);
    EXPECT_EQ(sink.sites[1].name, "");
    EXPECT_EQ(sink.sites[1].latitude, 0);
    EXPECT_FALSE(fs::exists(documents / "Locations.txt"));
    app::LegacyImport::readUserLocations(sink);
    EXPECT_EQ(sink.sites.size(), 2u);
}

}  // namespace

namespace {

// Through the settings, the records land in the process's user profile, stored in the cloud's
// local store (no server: the loopback port below answers nothing).
TEST_F(LegacyImport, TheFilesBecomeRecordsOfTheUserProfile)
{
    cloud::Client::Configuration configuration;
    configuration.server = "http://127.0.0.1:9/1/";
    // The store lies beside the Documents folder of this case's home, which SetUp empties, so no
    // records of an earlier run are found in it.
    configuration.localDatastorePath = (documents.parent_path() / "store.sqlite").string();
    cloud::Client::configure(configuration);
    // The application's automatic user owns the records.
    app::OrbitraUserAccount::currentUser();
    app::UserProfile& profile = app::UserProfile::userProfile();
    // The profile is shared by the whole process. A telescope left in it by another case would
    // change the sizes checked below and the record that position 1 refers to.
    for (const char* key : {"telescopes", "eyepieces", "fovIndicators", "observingSites"})
        profile.collectionForKey(key).clear();

    // The user has no equipment: the indicator's positions are those of the records made here.
    write("Equipment.txt",
          "EquipmentScope=BeginObject\nEquipmentScopeName=Dob\nEndObject=EquipmentScope\n"
          "EquipmentScope=BeginObject\nEquipmentScopeName=Refractor\nEquipmentScopeFocalLength=480\n"
          "EndObject=EquipmentScope\n"
          "EquipmentEyepiece=BeginObject\nEquipmentEyepieceName=Plossl\nEquipmentEyepieceAFOV=52\n"
          "EndObject=EquipmentEyepiece\n"
          "ScopeFOV=BeginObject\nScopeFOVScopeIndex=1\nScopeFOVEyepieceIndex=0\nEndObject=ScopeFOV\n"
          "ScopeFOV=BeginObject\nEndObject=ScopeFOV\n");
    write("Locations.txt",
          "UserLocation=BeginObject\nUserLocationName=Backyard\nUserLocationLongitude=-71.1\n"
          "UserLocationLatitude=42.4\nUserLocationAltitude=35\nUserLocationTimezone=-5\nEndObject=UserLocation\n");
    app::Settings::importLegacyEquipmentFromFile(app::UserProfile::userProfile());
    app::Settings::readUserLocations(app::UserProfile::userProfile());

    const auto& telescopes = profile.collectionForKey("telescopes");
    ASSERT_EQ(telescopes.size(), 2u);
    // The collections hold pointers to a base type; the cast gives null if the import stored
    // another kind of record, and the assertion stops the case before it is used.
    auto refractor = std::dynamic_pointer_cast<app::Equipment>(telescopes[1]);
    ASSERT_NE(refractor, nullptr);
    EXPECT_EQ(refractor->name(), "Refractor");
    EXPECT_EQ(refractor->make(), "");
    ASSERT_EQ(profile.collectionForKey("eyepieces").size(), 1u);
    const auto& indicators = profile.collectionForKey("fovIndicators");
    ASSERT_EQ(indicators.size(), 2u);
    auto first = std::dynamic_pointer_cast<app::FOVIndicator>(indicators[0]);
    ASSERT_NE(first, nullptr);
    // Compares pointers: the indicator must refer to the very record held in the collection, not
    // to an equal copy.
    EXPECT_EQ(first->telescope(), refractor) << "the second telescope";
    EXPECT_EQ(first->eyepiece(), profile.collectionForKey("eyepieces")[0]);
    EXPECT_TRUE(first->fovOn());
    EXPECT_TRUE(first->useCustomFOV()) << "the file's value, with its equipment kept";
    auto bare = std::dynamic_pointer_cast<app::FOVIndicator>(indicators[1]);
    EXPECT_TRUE(bare->fovOn());
    EXPECT_EQ(bare->customFOV(), 1.0f);
    EXPECT_EQ(bare->customFOVHeight(), 0.0f);
    // A position of -1 ends up as no record at all.
    EXPECT_EQ(bare->telescope(), nullptr);

    const auto& sites = profile.collectionForKey("observingSites");
    ASSERT_EQ(sites.size(), 1u);
    auto site = std::dynamic_pointer_cast<app::ObservingSite>(sites[0]);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->name(), "Backyard");
    ASSERT_TRUE(site->latitudeLongitude());
    // The pair holds latitude first, the reverse of the order in the file, where longitude comes
    // first.
    EXPECT_NEAR(site->latitudeLongitude()->first, 42.4, 1e-9);
    EXPECT_NEAR(site->latitudeLongitude()->second, -71.1, 1e-9);
    // The record keeps floats; 35 and -5 are whole numbers that a float holds exactly, so a plain
    // comparison works.
    EXPECT_EQ(site->elevation(), 35.0f);
    EXPECT_EQ(site->timezone(), -5.0f);
    EXPECT_FALSE(fs::exists(documents / "Equipment.txt"));
    EXPECT_FALSE(fs::exists(documents / "Locations.txt"));

    // Every record is kept in the local store before the test lets go of the client.
    std::vector<app::ZNPFObject::Ptr> all(telescopes.begin(), telescopes.end());
    all.insert(all.end(), indicators.begin(), indicators.end());
    all.insert(all.end(), sites.begin(), sites.end());
    // Pinning completes while the main loop runs, so the loop is turned until the gathered records
    // report it. If the limit passes first, runUntil gives false and the expectation fails.
    EXPECT_TRUE(fnd::RunLoop::main().runUntil(
        [&] { return std::all_of(all.begin(), all.end(), [](const auto& r) { return r->alreadyPinned(); }); }, 20));
    // Emptied while the client still exists, so the shared profile holds no records of this case
    // once the client is reset.
    for (const char* key : {"telescopes", "eyepieces", "fovIndicators", "observingSites"})
        profile.collectionForKey(key).clear();
    // Drops this case's configuration, whose store path lies in a folder that belongs to this case
    // alone.
    cloud::Client::reset();
}

}  // namespace
