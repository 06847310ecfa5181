// The chart object: folders, display centre and viewpoint, framing, the purge of catalogue
// regions and the colour and string helpers every pass uses.
#include "CatalogFixtures.h"
#include "ChartFixtures.h"
#include "CSettings.h"
#include "CSkyChart.h"
#include "CSkyDataFile.h"
#include "CSkyDataRegion.h"
#include "TemporaryPaths.h"
#include "TestChart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// One degree in radians, agreeing with pi / 180 to twelve significant digits, far inside the
// tolerances below.
constexpr double kDegCSkyChartObject = 0.01745329251993889;

// Counts the texture releases and answers the region test as the test says.
class CountingChart : public TestChart {
public:
    using TestChart::TestChart;
    // One counter for all five overrides, so a complete release adds five.
    int releases = 0;
    bool everyRegionHidden = false;
    // Hands out the chart's own cache, so a test can plant points and see whether a setter drops
    // them.
    ObjectPathCache& selectedPath() { return *selectedObjectPath(); }

protected:
    // The overrides count without calling the base class, and ignore their flag.
    void releasePlanetTextures(bool) override { releases++; }
    void releaseDeepSkyImageTextures(bool) override { releases++; }
    void releaseMilkyWayTextures(bool) override { releases++; }
    void releaseConstellationArtTextures(bool) override { releases++; }
    void releaseHorizonTextures(bool) override { releases++; }
    // Gives one answer for all regions, so a region that outlives the purge owes it to something
    // other than this test.
    bool isRegionHidden(int, CSkyDataRegion*) override { return everyRegionHidden; }
};

TEST(ChartObject, ImageFolderReleasesTexturesOnlyWhenItChanges)
{
    // The constructor's folder is already the current one, which makes the first call below a
    // change to the same path.
    CountingChart chart(nullptr, "/bundle/SkyImages");
    chart.setImageDirectory("/bundle/SkyImages");
    chart.setImageDirectory(nullptr);
    EXPECT_EQ(chart.releases, 0);
    chart.setImageDirectory("/other/SkyImages");
    EXPECT_EQ(chart.releases, 5);
    char buffer[8];
    // Eight bytes leave room for seven characters and the terminator, and "/other/" is exactly
    // seven.
    chart.getImageDirectory(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "/other/");  // cut to the caller's buffer, terminated

    std::string longPath(2000, 'u');
    chart.setUserImageDirectory(longPath.c_str());
    EXPECT_EQ(strlen(chart.userImageDirectory()), TestChart::kUserImageDirectorySize - 1);
    // The user image folder has no textures tied to it here: the count stays at the five of the
    // earlier change.
    EXPECT_EQ(chart.releases, 5);
}

TEST(ChartObject, SameDisplaySystemKeepsCachedPaths)
{
    CountingChart chart(nullptr, "");
    chart.selectedPath().points.resize(3);
    // Asking for the system already in use must not clear the cache; a real change must, because
    // the points were computed for the old system.
    chart.setDisplayCoordSystem(chart.mechanics().getDisplayCoordSystem());
    EXPECT_EQ(chart.selectedPath().points.size(), 3u);
    chart.setDisplayCoordSystem(kCoordEquatorial);
    EXPECT_TRUE(chart.selectedPath().points.empty());
}

TEST(ChartObject, AutoZoomKeepsTheSelectionInView)
{
    chartfixtures::SkyFolder sky;
    TestChart chart(sky.database(), "");
    SkyObjectID sun;
    MakeSunSkyObjectID(&sun);
    chart.setSelectedObject(&sun);
    ASSERT_NE(chart.selectedObject(), nullptr);
    double lon, lat;
    ASSERT_TRUE(chart.getObjectCoordinates(chart.selectedObject(), kCoordEquatorial, &lon, &lat));
    chart.screen().autoZoom = true;
    // Separation -> field: three times the separation, at least 10 and at most 60 degrees.
    const double cases[][2] = {{2, 10}, {15, 45}, {25, 60}};
    for (const auto& c : cases) {
        // The centre moves along the meridian, so the separation is exactly c[0] degrees; a shift
        // in longitude would shrink with the cosine of the latitude. Tripled, 2 gives 6 and is
        // raised to 10, 15 gives 45, and 25 gives 75 and is cut to 60.
        chart.setDisplayCenter(kCoordEquatorial, lon, lat + c[0] * kDegCSkyChartObject, 0);
        EXPECT_NEAR(chart.mechanics().getDisplayFOV() / kDegCSkyChartObject, c[1], 1e-6) << c[0];
    }
    chart.screen().autoZoom = false;
    chart.setFieldOfView(5 * kDegCSkyChartObject);
    // The same 25 degree move that gave 60 above now leaves the field as set.
    chart.setDisplayCenter(kCoordEquatorial, lon, lat + 25 * kDegCSkyChartObject, 0);
    EXPECT_NEAR(chart.mechanics().getDisplayFOV() / kDegCSkyChartObject, 5, 1e-9);
}

TEST(ChartObject, OrbitModeAndSurface)
{
    chartfixtures::SkyFolder sky;
    TestChart chart(sky.database(), "");
    // Without a home object none of the six systems counts as orbiting.
    for (int system = 0; system <= 5; system++) {
        chart.setDisplayCoordSystem(system);
        EXPECT_FALSE(chart.isInOrbitMode()) << system;
    }
    SkyObjectID moon = sky.bodyID(10);
    chart.editableMechanics().setHomeObject(&moon);
    ASSERT_NE(chart.mechanics().homeObject(), nullptr);
    // With a home body the display system decides: horizon means standing on it, equatorial means
    // circling it.
    chart.setDisplayCoordSystem(kCoordHorizon);
    EXPECT_FALSE(chart.isInOrbitMode());
    chart.setDisplayCoordSystem(kCoordEquatorial);
    EXPECT_TRUE(chart.isInOrbitMode());

    TestChart earth(nullptr, "");
    earth.setLocation(0.1, 0.7, 9999);
    EXPECT_TRUE(earth.isObserverNearSurface());
    // The limit is exclusive, so 10000 is no longer near; it is not far away either, and the two
    // answers are not opposites.
    earth.setLocation(0.1, 0.7, 10000);
    EXPECT_FALSE(earth.isObserverNearSurface());
    EXPECT_FALSE(earth.isObserverFarAway());
}

TEST(ChartObject, FramingFieldOfView)
{
    TestChart chart(nullptr, "");
    std::unique_ptr<CSkyObject> nebula(CreateSkyObject(kTypeBrightNebula));
    // The object's own description with a major axis of one degree.
    CSettings* description = new CSettings("Size1", "3600");
    CSettings::appendString(description, "RA", "1.5");
    CSettings::appendString(description, "Dec", "0.3");
    ASSERT_TRUE(nebula->readFromCSettings(description));
    // The description can go at once, since the nebula keeps what it read.
    DeleteCSettingsTree(description);
    std::unique_ptr<CSkyObject> comet(CreateSkyObject(kTypeComet)), shower(CreateSkyObject(kTypeMeteorShower)),
        star(CreateSkyObject(kTypeStar));
    // Results are in degrees, unlike the display field: an axis of 3600 arc seconds is framed in
    // 1.5.
    EXPECT_NEAR(chart.framingFOVForObject(nebula.get()), 1.5, 1e-5);
    EXPECT_NEAR(chart.framingFOVForObject(comet.get()), 30, 1e-5);
    EXPECT_NEAR(chart.framingFOVForObject(shower.get()), 45, 1e-5);
    EXPECT_NEAR(chart.framingFOVForObject(star.get()), 1.5, 1e-5);
    // Null gets the same field as a star, so callers need no check of their own.
    EXPECT_NEAR(chart.framingFOVForObject(nullptr), 1.5, 1e-5);
}

TEST(ChartObject, NullObjectsHaveNoPlace)
{
    TestChart chart(nullptr, "");
    double lon = 7, lat = 7;
    EXPECT_FALSE(chart.getObjectCoordinates(nullptr, kCoordEquatorial, &lon, &lat));
    EXPECT_EQ(chart.getObjectPositionAndDistance(nullptr, &lon, &lat), INFINITY);
}

// A deep-sky catalogue of fixture records: root, regions 1, 4, 5 and 9 (child of 1).
class RegionPurge : public ::testing::Test {
protected:
    RegionPurge()
    {
        folder_ = testpaths::MakeTemporaryFolder("skypurge");
        EXPECT_TRUE(fixtures::SmallCatalogue().write((folder_ + "/DeepSky.skydat").c_str(),
                                                     CSkyDataWriter::ByteOrder::kLittle,
                                                     CSkyDataWriter::Form::kSingleFile));
        database_ = std::make_unique<CSkyDatabase>(folder_.c_str());
        file_ = database_->openDeepSkyDataFile("DeepSky.skydat");
    }
    ~RegionPurge() override
    {
        // The database goes before the folder it reads from.
        database_.reset();
        std::filesystem::remove_all(folder_);
    }
    // A region counts as loaded when it holds objects. The number must exist in the catalogue, as
    // the result of the lookup is used unchecked.
    bool loaded(uint32_t region) const { return file_->findRegion(region)->objectCount() > 0; }

    // Declared first, so it is in place before the catalogue is written and outlives the database.
    fixtures::FixtureCodecScope codec_;
    std::string folder_;
    std::unique_ptr<CSkyDatabase> database_;
    CSkyDataFile* file_ = nullptr;
};

TEST_F(RegionPurge, KeepsTheSelectedAndHomeRegions)
{
    ASSERT_NE(file_, nullptr);
    std::vector<CSkyDataRegion*> regions;
    fixtures::VisitRegions(file_->root(), regions);
    // Everything is loaded up front, so a region found empty later was emptied by the purge.
    for (CSkyDataRegion* region : regions) file_->loadRegion(region);

    CountingChart chart(database_.get(), "");
    SkyObjectID selected, home;
    database_->fillSkyObjectID(&selected, kDeepSkyFile, 9, 0, 0, "", 0);
    database_->fillSkyObjectID(&home, kDeepSkyFile, 5, 1, 0, "", 0);
    chart.setSelectedObject(&selected);
    chart.editableMechanics().setHomeObjectID(&home);
    // The purge must have a resolved selection to protect, or the last check would prove nothing.
    ASSERT_NE(chart.selectedObject(), nullptr);

    chart.purgeUnusedRegions();  // nothing is out of use
    for (uint32_t region : {0u, 1u, 5u, 9u}) EXPECT_TRUE(loaded(region)) << region;

    chart.everyRegionHidden = true;
    chart.purgeUnusedRegions();
    EXPECT_FALSE(loaded(0));
    EXPECT_FALSE(loaded(1));
    EXPECT_TRUE(loaded(9));  // the selected object's, below a purged region
    EXPECT_TRUE(loaded(5));  // the home object's
    // The chart holds a plain pointer into the region, which stays valid because the region was
    // neither freed nor reloaded.
    EXPECT_EQ(chart.selectedObject(), file_->findRegion(9)->object(0));
}

TEST(ChartColors, HelpersClampAndBlend)
{
    float rgb[3], out[3];
    SetColorRGB(rgb, 0.5f, 0.2f, NAN);
    // 0.5 becomes 1.5 and is cut to 1, while 0.2 becomes 0.6 and passes.
    ScaleColorClamped(out, rgb, 3.0f);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 0.6f);
    EXPECT_EQ(out[2], 0.0f);  // not a number gives 0
    ScaleColorClamped(out, rgb, -1.0f);
    EXPECT_EQ(out[0], 0.0f);
    const float a[3] = {0, 1, 0.2f}, b[3] = {1, 0, 0.6f};
    // The weight belongs to the second colour: 0.2 + 0.25 * (0.6 - 0.2) = 0.3.
    BlendColors(out, a, b, 0.25f);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], 0.75f);
    EXPECT_FLOAT_EQ(out[2], 0.3f);
}

TEST(ChartStrings, CompareStringsByLengthAndCase)
{
    EXPECT_EQ(CompareStrings("NGC 224", "ngc 224", 0, false), 0);
    EXPECT_NE(CompareStrings("NGC 224", "ngc 224", 0, true), 0);
    // The length limits the comparison to "NGC 224" on both sides; a length of 0 compares whole
    // strings, and then the longer one is greater.
    EXPECT_EQ(CompareStrings("NGC 2244", "NGC 224", 7, true), 0);
    EXPECT_GT(CompareStrings("NGC 2244", "NGC 224", 0, true), 0);
    EXPECT_LT(CompareStrings("IC 1", "ic 2", 4, false), 0);
}

}  // namespace
