// Equipment, indicators and places of earlier versions' files become records once, and the files
// go.
#include "LegacyImport.h"
#include "Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Records what the conversion adds; adds of the named equipment fail.
struct RecordingSink : app::LegacyImportSink {
    bool addEquipment(const app::LegacyEquipment& equipment, std::string* error) override
    {
        if (equipment.name == failingName) {
            *error = "offline";
            return false;
        }
        equipment_.push_back(equipment);
        counts[equipment.type]++;
        return true;
    }
    int equipmentCount(const std::string& type) const override
    {
        auto it = counts.find(type);
        return it == counts.end() ? 0 : it->second;
    }
    bool addFOVIndicator(const app::LegacyFOVIndicator& indicator, std::string*) override
    {
        indicators.push_back(indicator);
        return true;
    }
    bool addObservingSite(const app::LegacySite& site, std::string*) override
    {
        sites.push_back(site);
        return true;
    }
    void log(const std::string& line) override { logs.push_back(line); }

    std::string failingName = "-";
    std::vector<app::LegacyEquipment> equipment_;
    std::map<std::string, int> counts;
    std::vector<app::LegacyFOVIndicator> indicators;
    std::vector<app::LegacySite> sites;
    std::vector<std::string> logs;
};

// The Documents folder of a home of the test's own while it runs.
class LegacyImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* home = std::getenv("ZENITHARA_HOME")) previous = home;
        const fs::path home = fs::path(ZENITHARA_BINARY_DIR) / "test-output" / "legacy-home";
        fs::remove_all(home);
        setenv("ZENITHARA_HOME", home.c_str(), 1);
        documents = fnd::Paths::documentsDirectory();
    }
    void TearDown() override
    {
        if (previous.empty())
            unsetenv("ZENITHARA_HOME");
        else
            setenv("ZENITHARA_HOME", previous.c_str(), 1);
    }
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
    for (int i = 2; i < 6; i++) text += "ScopeFOV=BeginObject\nScopeFOVOn=0\nEndObject=ScopeFOV\n";
    write("Equipment.txt", text);
    sink.failingName = "Broken";
    app::LegacyImport::importLegacyEquipmentFromFile(sink);

    ASSERT_EQ(sink.equipment_.size(), 4u);
    EXPECT_EQ(sink.equipment_[0].type, "telescope");
    EXPECT_EQ(sink.equipment_[1].name, "Refractor");
    EXPECT_EQ(sink.equipment_[1].focalLength, 480);
    EXPECT_EQ(sink.equipment_[2].apparentFOV, 52);
    const app::LegacyEquipment& camera = sink.equipment_[3];
    EXPECT_EQ(camera.type, "camera");
    EXPECT_EQ(camera.sensorWidth, 4460);
    EXPECT_EQ(camera.sensorHeight, 2980);
    EXPECT_EQ(camera.pixelWidth, 5);
    EXPECT_EQ(camera.pixelHeight, 5);
    EXPECT_EQ(camera.offsetX, 0.5);
    EXPECT_EQ(camera.make, "");
    ASSERT_EQ(sink.logs.size(), 1u);
    EXPECT_EQ(sink.logs[0], "Unable to import Barlow or reducer at index 0 from settings file with error offline");

    ASSERT_EQ(sink.indicators.size(), 5u) << "a sixth indicator is ignored";
    const app::LegacyFOVIndicator& first = sink.indicators[0];
    EXPECT_EQ(first.telescope, 1);
    EXPECT_EQ(first.eyepiece, 0);
    EXPECT_EQ(first.camera, -1) << "outside the user's cameras";
    EXPECT_EQ(first.binoculars, -1);
    EXPECT_FALSE(first.useCustomFOV);
    const app::LegacyFOVIndicator& bare = sink.indicators[1];
    EXPECT_TRUE(bare.fovOn);
    EXPECT_TRUE(bare.useCustomFOV);
    EXPECT_EQ(bare.customFOV, 1);
    EXPECT_EQ(bare.customFOVHeight, 0);
    EXPECT_EQ(bare.telescope, -1);
    EXPECT_FALSE(sink.indicators[4].fovOn);

    EXPECT_FALSE(fs::exists(documents / "Equipment.txt"));
    app::LegacyImport::importLegacyEquipmentFromFile(sink);
    EXPECT_EQ(sink.equipment_.size(), 4u) << "converted once";
}

TEST_F(LegacyImport, PlacesBecomeObservingSitesOnce)
{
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
