// The settings document on a chart view: what a missing document reads as (the first start and
// Revert), the written layout, the two-pass defaults, sort names, the setters' effects, time-flow
// steps, the orbit-mode exchange, the refresh after reading, default names and descriptions, and
// damaged, hostile and foreign documents, including a writer killed in the middle of a save.
#include "AppCoreFixture.h"
#include "AppTheme.h"
#include "CSettings.h"
#include "CTelescope.h"
#include "Frame.h"
#include "ListMgr.h"
#include "Paths.h"
#include "SavedSettingsListEntry.h"
#include "Settings.h"
#include "SettingsDocumentImport.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using appfixture::kDegree;

// Reads the bytes as they are, so that comparisons are exact. A file that cannot be opened reads
// as an empty string, which the ambient sound test relies on when there is no current document
// yet.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces whatever the file held. The stream is a temporary that closes at the end of the
// statement, so the text can be read back at once.
void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Gives each test a chart view with a telescope attached and an empty folder named after the test.
// The helpers form a round trip: read() puts a text through a file into the settings and the
// chart, and written() turns their state back into text that two moments can be compared by.
class SettingsDocument : public appfixture::ChartViewFixture {
protected:
    void SetUp() override
    {
        ChartViewFixture::SetUp();
        // A base that skipped the test may have made no chart, so nothing below may touch it;
        // TearDown checks chart() for the same reason.
        if (IsSkipped()) return;
        folder = fs::path(ZENITHARA_BINARY_DIR) / "test-output" /
                 ("settings-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Files of an earlier run, such as a backup or a damaged copy beside the document, would
        // otherwise take part in this one.
        fs::remove_all(folder);
        fs::create_directories(folder);
        chart()->setTelescope(&scope);
    }
    void TearDown() override
    {
        // The chart holds a pointer to this fixture's own telescope, so it is detached before the
        // base takes the view down and the member goes away.
        if (chart()) chart()->setTelescope(nullptr);
        ChartViewFixture::TearDown();
    }
    app::Settings& settings() { return *controller->settings(); }
    // Reads a document of the given text (without asking for the device position).
    void read(const std::string& text, const std::string& name = "doc.skyset")
    {
        // The default name is the same for every call, so a second read in a test replaces the
        // first document on disk.
        WriteText(folder / name, text);
        settings().readFromPath((folder / name).string(), false);
    }
    // The document as it would be written, without the lines that follow the clock.
    std::string written()
    {
        // The tree belongs to the caller and is deleted once the file is written; the text is then
        // taken from the file, so the file writer is covered too.
        CSettings* tree = settings().saveToCSettings();
        const fs::path path = folder / "written.skyset";
        EXPECT_TRUE(WriteCSettingsFile(tree, path.c_str(), 0));
        DeleteCSettingsTree(tree);
        std::string text, line;
        std::istringstream lines(ReadText(path));
        // With real time on, JulianDate changes between two calls and would make equal settings
        // look different. Only lines that begin with the key are dropped.
        while (std::getline(lines, line))
            if (line.rfind("JulianDate=", 0) != 0) text += line + "\n";
        return text;
    }

    fs::path folder;
    CTelescope scope;
};

// A missing document gives the reader's defaults, and a chart changed in every way comes back
// to exactly the same document when the missing document is read again (the first start and
// Revert are one path).
TEST_F(SettingsDocument, AMissingDocumentReadsAsEveryDefaultAndRevertsAChangedChart)
{
    // The file does not exist, and that is no problem to report: lastReadProblem() stays empty.
    settings().readFromPath((folder / "missing.skyset").string(), false);
    EXPECT_EQ(settings().lastReadProblem(), "");
    EXPECT_TRUE(settings().realTime);
    EXPECT_TRUE(controller->realTime());
    EXPECT_EQ(settings().locationName, "Current Location");
    EXPECT_EQ(settings().timeFlowIndex, 4);
    EXPECT_EQ(settings().timeFlowMultiplier, 1.0f);
    // The chart keeps angles in radians while the expected values are in degrees, hence the
    // division by kDegree.
    EXPECT_NEAR(chart()->mechanics().getDisplayFOV() / kDegree, 60, 1e-9);
    EXPECT_EQ(settings().fontScale, 3);
    EXPECT_EQ(chart()->style().starNameFontSize, 18.0f);
    EXPECT_FALSE(settings().showHUDAlways);
    EXPECT_FALSE(controller->hudIndicatorShown());
    EXPECT_TRUE(settings().scopeDrawCrosshairs);
    EXPECT_TRUE(scope.drawCrosshairs);
    const ChartDocument& d = chart()->document();
    EXPECT_FLOAT_EQ(d.starNameDensity, 0.05f);
    EXPECT_FLOAT_EQ(d.constellationIntensity, 0.3f);
    EXPECT_FLOAT_EQ(d.milkyWayIntensity, 0.5f);
    EXPECT_TRUE(d.showDeepSkyNames);
    EXPECT_FLOAT_EQ(d.deepSkyNameDensity, 0.07f);
    EXPECT_TRUE(d.showConstellationNames);
    EXPECT_TRUE(d.showConstellationsMythical);
    EXPECT_TRUE(d.showStarProperNames);
    EXPECT_TRUE(d.showMilkyWay);
    EXPECT_EQ(chart()->mechanics().getDisplayProjection(), 3);
    // Kept as text, so that the check at the end covers every written key and not just the ones
    // named above.
    const std::string defaults = written();

    // Changes made along different routes: through the controller, the chart's document, the chart
    // itself, the settings' setters and a bare field. Reading the missing document has to undo
    // them all.
    controller->setDisplayFOV(5);
    chart()->changeDocument([&](ChartDocument& d) { d.showStarNames = false; });
    chart()->changeDocument([&](ChartDocument& d) { d.showMilkyWay = false; });
    chart()->setLocation(1, 0.5, 100);
    settings().setFontScale(2);
    settings().timeFlowIndex = 9;
    settings().setColorStyle(1);
    settings().setScopeDrawCrosshairs(false);
    // Without a real difference here the equality at the end would prove nothing.
    ASSERT_NE(written(), defaults);
    settings().readFromPath((folder / "missing.skyset").string(), false);
    EXPECT_EQ(written(), defaults);
}

TEST_F(SettingsDocument, AWrittenDocumentHasTheVersionThenTheChartThenTheApplicationKeysInOrder)
{
    // The order is checked on a tree of defaults, since the layout must not depend on what a
    // document held.
    settings().readFromPath((folder / "missing.skyset").string(), false);
    CSettings* tree = settings().saveToCSettings();
    ASSERT_NE(tree, nullptr);
    EXPECT_STREQ(tree->name, "ZenitharaSettingsVersion");
    EXPECT_STREQ(tree->value, "3.0");
    std::vector<std::string> names;
    // The names are copied into strings because the tree that owns them is deleted before they are
    // compared.
    for (const CSettings* node = tree; node; node = node->next) names.push_back(node->name);
    // These three keys are not written. The sort order of the NGC and IC lists goes out under the
    // single key NGCICSort, which is in the list below.
    EXPECT_EQ(CSettings::countNodes(tree, "UserLocation"), 0);
    EXPECT_EQ(CSettings::countNodes(tree, "NGCSort"), 0);
    EXPECT_EQ(CSettings::countNodes(tree, "ICSort"), 0);
    EXPECT_STREQ(CSettings::getValue(tree, "ZNSaveSwapped", 0), "1");
    DeleteCSettingsTree(tree);

    // The application keys come last, in this order; the chart's keys come before them.
    const std::vector<std::string> application = {"SavedSettingsName",
                                                  "SavedSettingsDescription",
                                                  "LocationName",
                                                  "ShowHUDAlways",
                                                  "SoundEffects",
                                                  "AmbientSound",
                                                  "ShowAnimation",
                                                  "ShowFPS",
                                                  "PreventSleep",
                                                  "ColorStyle",
                                                  "ScreenBrightness",
                                                  "FontScaleIndex",
                                                  "AllowRotation",
                                                  "TiltToUseCompass",
                                                  "RealTime",
                                                  "TimeFlowVisible",
                                                  "TimeFlowIndex",
                                                  "TimeFlowMultiplier",
                                                  "TimeFlowSignStartup",
                                                  "TimeFlowLoopAt",
                                                  "TimeFlowLoopTo",
                                                  "ScopeTiltToSlew",
                                                  "ScopeSaveLog",
                                                  "ScopeDrawTelrad",
                                                  "ScopeDrawCrosshairs",
                                                  "ScopeDrawCardinalDirections",
                                                  "ScopeLabelFOVs",
                                                  "ScopeDrawWhenDisconnected",
                                                  "ScopeFieldRotation",
                                                  "ScopeCoordSystem",
                                                  "SettingsSection",
                                                  "SettingsRow",
                                                  "ScopeControlVisible",
                                                  "ZNSaveSwapped",
                                                  "ZNSaveDisplayCoordSystem",
                                                  "ZNSaveDisplayFOV",
                                                  "ZNSaveDisplayCenterLat",
                                                  "ZNSaveDisplayCenterLon",
                                                  "ZNSaveShowPlanetOrbits",
                                                  "ZNSaveShowSelectedObjectPath",
                                                  "ZNSaveShowMoonOrbits",
                                                  "ZNSavePlanetMagLimitKey",
                                                  "ZNSaveShowConstellations",
                                                  "ZNSaveShowConstellationNames",
                                                  "ZNSaveShowDeepSkyObjects",
                                                  "ZNSaveShowDeepSkyImages",
                                                  "ZNSaveShowStarNames",
                                                  "ZNSaveShowZenith",
                                                  "ZNSaveShowMeridian",
                                                  "TonightsBestSort",
                                                  "PlanetsSort",
                                                  "MoonsSort",
                                                  "AsteroidsSort",
                                                  "CometsSort",
                                                  "SatellitesSort",
                                                  "NamedStarsSort",
                                                  "BrightestStarsSort",
                                                  "NearestStarsSort",
                                                  "DoubleStarsSort",
                                                  "VariableStarsSort",
                                                  "DeepSkySort",
                                                  "MessierSort",
                                                  "CaldwellSort",
                                                  "NGCICSort",
                                                  "ConstellationsSort",
                                                  "AsterismsSort",
                                                  "MeteorShowersSort"};
    // Besides asking for more than twenty keys ahead of the application's, this keeps the iterator
    // arithmetic on the next line inside the vector.
    ASSERT_GT(names.size(), application.size() + 20);
    EXPECT_EQ(std::vector<std::string>(names.end() - application.size(), names.end()), application);
    // names[0] is the version, so index 1 is the first key that the chart wrote.
    EXPECT_EQ(names[1], "Longitude") << "the chart's keys follow the version";
}

// Eight keys are read twice; the second default is what a document without them shows, and a
// document that holds them keeps its values.
TEST_F(SettingsDocument, TwoPassDefaultsGiveWayToTheDocumentsValues)
{
    // One document and what must be seen after reading it; points is the planet label size that
    // goes with the font scale.
    struct Case {
        const char* text;
        int fontScale;
        float points;
        double fov;
        float starNameDensity;
        bool hud;
    };
    // The first row holds none of the keys and shows the defaults. The second holds values that
    // must survive the second pass: scale 1 gives 14 points, 2 gives 16 and 3 gives 18. The third
    // mixes both, its field staying at 60 degrees, and shows that "true" is read like "1".
    const Case cases[] = {
        {"ZenitharaSettingsVersion=3.0\n", 3, 18, 60, 0.05f, false},
        {"FontScaleIndex=1\nDisplayFOV=30\nStarNameDensity=0.4\nShowHUDAlways=1\n", 1, 14, 30, 0.4f, true},
        {"FontScaleIndex=2\nShowHUDAlways=true\n", 2, 16, 60, 0.05f, true},
    };
    // The cases run on one chart, so each read must also clear what the one before it left: the
    // third gets 60 degrees again after the second set 30.
    for (const Case& c : cases) {
        read(c.text);
        EXPECT_EQ(settings().fontScale, c.fontScale) << c.text;
        EXPECT_EQ(chart()->style().planetLabelFontSize, c.points) << c.text;
        // The frame rate label is two points larger than the planet labels, for instance 16 when
        // they are at 14.
        EXPECT_EQ(controller->fpsLabelFontSize(), c.points + 2) << c.text;
        EXPECT_NEAR(chart()->mechanics().getDisplayFOV() / kDegree, c.fov, 1e-9) << c.text;
        EXPECT_FLOAT_EQ(chart()->document().starNameDensity, c.starNameDensity) << c.text;
        EXPECT_EQ(controller->hudIndicatorShown(), c.hud) << c.text;
    }
}

TEST_F(SettingsDocument, SortTypesAreStoredByNameAndMissingOnesTakeTheListsDefault)
{
    // A key that is present but names no sort type gives 0. That differs from a key that is
    // absent, which takes the list's own default in the second read below.
    read("AsterismsSort=\nMessierSort=No Such Sort\nPlanetsSort=Visual Magnitude\n");
    EXPECT_EQ(settings().asterismsSort, 0) << "an empty name is no sort type";
    EXPECT_EQ(settings().messierSort, 0);
    EXPECT_EQ(settings().planetsSort, ListMgr::sortTypeForCString("Visual Magnitude"));
    read("ZenitharaSettingsVersion=3.0\n");
    EXPECT_EQ(settings().asterismsSort, ListMgr::defaultSortTypeForList("Asterisms"));
    EXPECT_EQ(settings().nearestStarsSort, ListMgr::defaultSortTypeForList("Nearest Stars"));
    // Looks a sort type up by the name of its field; a name that is no field gives -1, which
    // cannot be mistaken for the 0 of an unknown sort.
    EXPECT_EQ(settings().sortTypeForField("nearestStarsSort"), settings().nearestStarsSort);
    EXPECT_EQ(settings().sortTypeForField("noSuchSort"), -1);

    // The number is turned back into its name on writing, so the document does not depend on the
    // numbering of the sort types.
    settings().caldwellSort = ListMgr::sortTypeForCString("Declination");
    EXPECT_NE(written().find("CaldwellSort=Declination\n"), std::string::npos);
}

// The ambient sound belongs to the current document: any other document leaves it alone.
TEST_F(SettingsDocument, OnlyTheCurrentDocumentSetsTheAmbientSound)
{
    // A value set by hand that the ordinary document must not replace, although it holds the key.
    settings().ambientSound = "Crickets.mp3";
    read("AmbientSound=Rain.mp3\n");
    EXPECT_EQ(settings().ambientSound, "Crickets.mp3");
    // The test has to write to the real current document, so its text and whether it existed at
    // all are remembered first.
    const std::string current = settings().defaultsPath();
    const std::string kept = ReadText(current);
    const bool existed = fs::exists(current);
    WriteText(current, "AmbientSound=Rain.mp3\n");
    settings().readFromDefaults();
    EXPECT_EQ(settings().ambientSound, "Rain.mp3");
    // Puts the current document back. One that was not there is removed rather than left empty,
    // since a missing and an empty document are different states.
    if (existed)
        WriteText(current, kept);
    else
        fs::remove(current);
    // A leading ${Documents} stands for the documents folder and is filled in when the path is
    // asked for; a bare file name is passed on unchanged.
    EXPECT_EQ(app::Settings::AmbientSoundPath("${Documents}/Waves.mp3"),
              fnd::Paths::join(fnd::Paths::documentsDirectory(), "Waves.mp3"));
    EXPECT_EQ(app::Settings::AmbientSoundPath("Pluto.mp3"), "Pluto.mp3");
}

// Each setter's effect on the chart, the telescope and the screen.
TEST_F(SettingsDocument, SettersReachTheChartTheTelescopeAndTheScreen)
{
    // Colour styles: 0 to 2 as they are, others ignored; night vision maps 2 to 4, others to 3.
    const int theme = kit::AppTheme::appTheme();
    // Each row is night vision, the style asked for and the style expected on the chart. The order
    // matters: the third row asks for 5, which is ignored, so the 2 of the row before stays.
    const std::tuple<bool, int, int> styles[] = {{false, 1, 1}, {false, 2, 2}, {false, 5, 2},
                                                 {true, 2, 4},  {true, 0, 3},  {true, 1, 3}};
    for (auto [night, style, chartStyle] : styles) {
        // The theme goes first, because the setter maps the style by the theme in force when it is
        // called.
        kit::AppTheme::setAppTheme(night ? kit::AppTheme::kNightVision : kit::AppTheme::kDefault);
        settings().setColorStyle(style);
        EXPECT_EQ(chart()->colorStyle(), chartStyle) << night << " " << style;
    }
    // The theme is shared by the whole program, so it is put back for the tests that follow.
    kit::AppTheme::setAppTheme(theme);

    settings().setScopeDrawTelrad(true);
    settings().setScopeDrawWhenDisconnected(true);
    EXPECT_TRUE(chart()->screen().scopeDrawTelrad);
    EXPECT_TRUE(chart()->screen().scopeDrawWhenDisconnected);

    // The telescope marker's switches stay as they are while a settings preview is shown.
    settings().setScopeDrawCardinalDirections(false);
    // From here to the matching call with false the setters still store their values, as the check
    // on settings() shows, but the telescope keeps what it had.
    controller->setViewSettingsMode(true);
    settings().setScopeDrawCrosshairs(false);
    settings().setScopeDrawCardinalDirections(true);
    EXPECT_TRUE(scope.drawCrosshairs);
    EXPECT_FALSE(scope.drawCardinalDirections);
    EXPECT_TRUE(settings().scopeDrawCardinalDirections);
    controller->setViewSettingsMode(false);
    // The same call as during the preview. It must reach the telescope now, so the setter may not
    // skip a value merely because it was asked for before.
    settings().setScopeDrawCrosshairs(false);
    EXPECT_FALSE(scope.drawCrosshairs);

    // Indicator labels rebuild the records only when the value changes.
    settings().setScopeLabelFOVs(false);
    // The width serves as a mark: a rebuild clears it to 0. Setting false again leaves the 0.01 in
    // place, and changing to true wipes it.
    scope.telescopeFields[0].width = 0.01f;
    settings().setScopeLabelFOVs(false);
    EXPECT_EQ(scope.telescopeFields[0].width, 0.01f) << "the same value rebuilds nothing";
    settings().setScopeLabelFOVs(true);
    EXPECT_EQ(scope.telescopeFields[0].width, 0.0f);

    // Real time: on sets the present; off keeps the chart's date.
    settings().setRealTime(false);
    // An old date, noon on 1 January 2000, which turning real time on has to replace.
    controller->setJulianDate(2451545.0);
    EXPECT_FALSE(controller->realTime());
    settings().setRealTime(true);
    EXPECT_TRUE(controller->realTime());
    // The bound falls in February 2023, so the check needs a system clock set later than that.
    EXPECT_GT(chart()->mechanics().julianDate(), 2460000.0);
}

TEST_F(SettingsDocument, TimeFlowAmountsFollowTheUnitTable)
{
    // Each row is the unit's index, the multiplier and the step in days. The step is the product
    // of unit and multiplier: index 5 with 2 is two seconds, 2/86400 of a day. Index 13 and
    // indexes outside the table give 0 whatever the multiplier.
    const std::tuple<int, float, double> cases[] = {{0, 1, 365},
                                                    {1, 1, 30},
                                                    {2, 3, 3},
                                                    {3, 1, 1.0 / 24},
                                                    {4, 1, 1.0 / 1440},
                                                    {5, 2, 2.0 / 86400},
                                                    {6, 1, 0.99726957},
                                                    {7, 1, 27.321661},
                                                    {8, 1, 29.53058770576},
                                                    {9, 1, 354.36705246912},
                                                    {10, 1, 365.25},
                                                    {11, 1, 365.256363004},
                                                    {12, 1, 6585.322},
                                                    {13, 1, 0},
                                                    {-1, 1, 0},
                                                    {99, 5, 0}};
    for (auto [index, multiplier, days] : cases) {
        settings().timeFlowIndex = index;
        settings().timeFlowMultiplier = multiplier;
        // The tolerance grows with the step, about 6.6e-6 for the 6585.322 days, but does not go
        // below 1e-9 for steps shorter than a day.
        EXPECT_NEAR(settings().timeFlowAmt(), days, 1e-9 * std::max(1.0, days)) << index;
    }
    // The real rate: nothing on the first call, then the wall-clock time elapsed.
    double now = 1.0e9;
    // The clock reads the local variable by reference, so it has to be taken out again before the
    // test returns.
    app::Settings::setClockForTesting([&] { return now; });
    settings().timeFlowIndex = 100;
    settings().timeFlowMultiplier = 1;
    // Clears the time of the last call, so that the next one has nothing to measure from and
    // returns 0.
    settings().lastTimeFlowTime = 0;
    EXPECT_EQ(settings().timeFlowAmt(), 0.0);
    // 43200 seconds are half of a day's 86400, hence the 0.5 below.
    now += 43200;
    EXPECT_DOUBLE_EQ(settings().timeFlowAmt(), 0.5);
    app::Settings::setClockForTesting(nullptr);

    // A document hands its step to the chart's paths.
    read("TimeFlowIndex=2\nTimeFlowMultiplier=7\n");
    // Index 2 counts in days, so a multiplier of 7 makes a step of seven days.
    EXPECT_DOUBLE_EQ(chart()->timeFlowAmount(), 7.0);
}

// Leaving the Earth's surface and coming back restores the display set and the place.
TEST_F(SettingsDocument, TheOrbitModeExchangeRestoresTheSurfaceView)
{
    read("ZenitharaSettingsVersion=3.0\n");
    // Sets up a surface view that differs from the orbit view in coordinate system, field,
    // magnitude limit and switches, so that each exchange can be seen.
    controller->setDisplayCoordSystem(2);
    controller->setDisplayFOV(42);
    chart()->setPlanetMagLimit(9);
    chart()->setLocation(0.4, 0.8, 250);
    // This refers to the chart's live document and follows every change; the state to compare with
    // later has to be the copy made below.
    const ChartDocument& d = chart()->document();
    chart()->changeDocument([](ChartDocument& document) {
        document.showStarNames = true;
        document.showMeridian = true;
        document.showPlanetOrbits = false;
    });
    const ChartDocument before = d;

    // Swaps the surface view with the stored orbit view. The document read above names none of the
    // stored values, so these are the defaults: system 3, a field of 90 degrees, a magnitude limit
    // of 20, planet orbits on and star names off.
    settings().cacheSettingsForEarthsSurface();
    EXPECT_EQ(chart()->mechanics().getDisplayCoordSystem(), 3);
    EXPECT_NEAR(chart()->mechanics().getDisplayFOV() / kDegree, 90, 1e-5);
    EXPECT_FLOAT_EQ(chart()->getPlanetMagLimit(), 20);
    EXPECT_TRUE(d.showPlanetOrbits);
    EXPECT_FALSE(d.showStarNames);
    // Moves the observer while in orbit mode, so that the longitude and latitude checked below can
    // only come from what was stored.
    chart()->setLocation(2.0, -0.3, 0);

    // The same exchange the other way: the surface view returns to the chart and the orbit view
    // goes back into the store, ready for the next departure.
    settings().restoreSettingsForEarthsSurface();
    EXPECT_EQ(chart()->mechanics().getDisplayCoordSystem(), 2);
    EXPECT_NEAR(chart()->mechanics().getDisplayFOV() / kDegree, 42, 1e-5);
    EXPECT_FLOAT_EQ(chart()->getPlanetMagLimit(), 9);
    EXPECT_EQ(d.showStarNames, before.showStarNames);
    EXPECT_EQ(d.showMeridian, before.showMeridian);
    EXPECT_EQ(d.showPlanetOrbits, before.showPlanetOrbits);
    EXPECT_NEAR(chart()->mechanics().longitude(), 0.4, 1e-12);
    EXPECT_NEAR(chart()->mechanics().latitude(), 0.8, 1e-12);
    EXPECT_EQ(settings().znSaveDisplayCoordSystem, 3) << "the store holds the orbit view again";
}

TEST_F(SettingsDocument, ADocumentWithTimeFlowOpensFlowingAtItsLoopEnd)
{
    // Flowing time wins over RealTime=1: the sign of 1 turns real time off. With both loop dates
    // present the chart starts at TimeFlowLoopTo.
    read("RealTime=1\nTimeFlowSignStartup=1\nTimeFlowLoopAt=2460000.5\nTimeFlowLoopTo=2460100.5\n");
    EXPECT_FALSE(settings().realTime);
    EXPECT_FALSE(controller->realTime());
    EXPECT_EQ(controller->timeFlowSign(), 1);
    EXPECT_NEAR(chart()->mechanics().julianDate(), 2460100.5, 1e-9);
    // Without TimeFlowSignStartup the flow is stopped, and the document's own JulianDate holds
    // because the loop has only one end.
    read("RealTime=0\nJulianDate=2451545.0\nTimeFlowLoopAt=2460000.5\n");
    EXPECT_EQ(controller->timeFlowSign(), 0);
    EXPECT_NEAR(chart()->mechanics().julianDate(), 2451545.0, 1e-9) << "one loop date alone moves nothing";
}

TEST_F(SettingsDocument, DefaultNamesAndDescriptionsOfASavedCopy)
{
    read("RealTime=1\n");
    // The plain name and the one numbered 1 are taken, so the count goes on to 2. The caller
    // supplies the test for a taken name; with none taken the plain name is used without a number.
    const std::set<std::string> taken = {"Current Settings", "Current Settings 1"};
    EXPECT_EQ(settings().generateDefaultName([&](const std::string& name) { return taken.count(name) > 0; }),
              "Current Settings 2");
    EXPECT_EQ(settings().generateDefaultName([](const std::string&) { return false; }), "Current Settings");

    chart()->setSelectedObjectLocked(false);
    // The centre is given as 92 and -5 degrees and comes back in words: azimuth 92.0° lies to the
    // east, and the negative altitude is written as 5.0° "below the horizon" without its sign.
    controller->setDisplayCenterLon_lat_coordinateSystem(92 * kDegree, -5 * kDegree, 2);
    // Half a degree is narrow enough for the text to give the field in arc-minutes, which the
    // check for the ' mark looks for.
    controller->setDisplayFOV(0.5);
    const std::string text = settings().generateDefaultDescription();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the size of the field that follows is left open.
    EXPECT_EQ(text.rfind("This Saved Settings shows the sky from your current location, at the current date and "
                         "time, looking east toward azimuth 92.0°, altitude 5.0° below the horizon, with a ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("' field of view."), std::string::npos) << "a narrow field in arc-minutes: " << text;
}

// Damaged, hostile and foreign documents: a clear message, what is sound read, the rest at its
// defaults, and the user's file never replaced by less than it had.
TEST_F(SettingsDocument, DamagedAndHostileDocumentsReadWhatIsSoundAndLoseNothing)
{
    const fs::path path = folder / "doc.skyset";
    // The object is opened but its EndObject line never comes, which is how the reader can tell
    // that the text stops early. The keys before it are whole and still count.
    const std::string cutOff =
        "ZenitharaSettingsVersion=3.0\nLatitude=40\nFontScaleIndex=2\n"
        "SelectedObject=BeginObject\nName=Mars\n";
    read(cutOff);
    EXPECT_NE(settings().lastReadProblem().find("cut off"), std::string::npos) << settings().lastReadProblem();
    EXPECT_NEAR(chart()->mechanics().latitude(), 40 * kDegree, 1e-12);
    EXPECT_EQ(settings().fontScale, 2);
    // Saving over a file that was read as damaged first sets the old bytes aside under the added
    // ending .damaged. What was lost in reading can then still be recovered.
    ASSERT_TRUE(settings().saveToPath(path.string()));
    EXPECT_EQ(ReadText(folder / "doc.skyset.damaged"), cutOff) << "the damaged file is kept whole";
    SettingsReadStatus status;
    // Only the status is wanted here, so the tree is deleted as soon as it has been read.
    DeleteCSettingsTree(ReadCSettingsFile(path.c_str(), &status));
    EXPECT_EQ(status, SettingsReadStatus::kOk);

    // Wrong types, numbers that are not numbers and numbers no field holds.
    read(
        "FontScaleIndex=big\nDisplayFOV=wide\nScreenBrightness=nan\nTimeFlowMultiplier=1e300\n"
        "TimeFlowLoopTo=-inf\nStarMagLimit=1e39\nLatitude=nan\nLongitude=1e308\nDisplayCenterLat=inf\n");
    // The document is well formed, so nothing is reported; each bad value is dealt with on its
    // own.
    EXPECT_EQ(settings().lastReadProblem(), "");
    // "big" reads as 0 and not as the default of 3, which is only for a missing key. The field and
    // the numbers that are not finite or do not fit go to 60, 1 and 0 instead.
    EXPECT_EQ(settings().fontScale, 0);
    EXPECT_NEAR(chart()->mechanics().getDisplayFOV() / kDegree, 60, 1e-9);
    EXPECT_EQ(settings().screenBrightness, 1.0f);
    EXPECT_EQ(settings().timeFlowMultiplier, 1.0f);
    EXPECT_EQ(settings().timeFlowLoopToJD, 0.0);
    // Drawing once puts the values that were accepted through the chart's mechanics, where a nan
    // or an infinity let through would spread to the centre.
    view->drawImmediately(true);
    EXPECT_TRUE(std::isfinite(chart()->mechanics().getDisplayCenterLon()));

    // Keys of another version are read past, kept, and written back.
    read(
        "ZenitharaSettingsVersion=4.0\nFontScaleIndex=2\nFutureKey=7\nFutureObject=BeginObject\nA=1\n"
        "EndObject=FutureObject\n");
    // A newer version is reported but does not stop the reading: the font scale that this version
    // knows is still taken.
    EXPECT_NE(settings().lastReadProblem().find("newer version (4.0)"), std::string::npos);
    EXPECT_EQ(settings().fontScale, 2);
    ASSERT_TRUE(settings().saveToPath(path.string()));
    // The line feed in front makes sure that the key stands on a line of its own at the start, not
    // as the tail of another.
    EXPECT_NE(ReadText(path).find("\nFutureKey=7\n"), std::string::npos);
    EXPECT_NE(ReadText(path.string() + ".bak").find("FutureKey=7"), std::string::npos)
        << "the previous document is the backup";

    // A document damaged on the disk gives way to its backup.
    const std::string good = ReadText(path);
    // Written straight to the file, not through saveToPath, so the backup from the save above
    // stays as it was.
    WriteText(path, "ZenitharaSettingsVersion=3.0\nSelectedObject=BeginObject\n");
    settings().readFromPath(path.string(), false);
    EXPECT_NE(settings().lastReadProblem().find("previous copy"), std::string::npos);
    // The damaged text holds no font scale and would give the default of 3, so the 2 comes from
    // the backup.
    EXPECT_EQ(settings().fontScale, 2);
}

// A writer killed at any moment of its save leaves a whole document behind: the old one or the
// new one, never a part.
TEST_F(SettingsDocument, AWriterKilledDuringSavesLeavesAWholeDocument)
{
    const fs::path path = folder / "doc.skyset";
    read("SavedSettingsName=first\n");
    // A first complete save, so that a whole document exists before any writer is killed.
    ASSERT_TRUE(settings().saveToPath(path.string()));
    // Each round kills a new writer after a different delay, from 1 ms in the first to 22 ms in
    // the eighth, so that the kill falls at different points of a save.
    for (int round = 0; round < 8; round++) {
        // Through this pipe the child reports that its first save is done; the parent starts its
        // delay only then.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        // The child works on its own copy of the settings, so the names it sets do not appear in
        // the parent; the two share only the files.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child never leaves this block: it saves until it is killed. If the report fails it
        // goes through _exit, which skips the cleanup and the test framework's handlers that
        // belong to the parent.
        if (child == 0) {
            close(ready[0]);
            for (int i = 0;; i++) {
                settings().savedSettingsName = "save " + std::to_string(i);
                settings().saveToPath(path.string());
                if (i == 0 && ::write(ready[1], "x", 1) != 1) _exit(1);
            }
        }
        // With the parent's copy of the writing end closed, the read below returns 0 if the child
        // dies early, instead of waiting for ever.
        close(ready[1]);
        char byte;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        close(ready[0]);
        // Let it write a varying number of documents before the power goes.
        usleep(1000 * (round * 3 + 1));
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so that nothing writes while the document is
        // checked. The status must show a signal; a child that left by itself would not have
        // tested anything.
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        SettingsReadStatus readStatus;
        CSettings* tree = ReadCSettingsFile(path.c_str(), &readStatus);
        ASSERT_EQ(readStatus, SettingsReadStatus::kOk) << round;
        const char* name = CSettings::getValue(tree, "SavedSettingsName", 0);
        ASSERT_NE(name, nullptr);
        // Which document survived depends on the moment of the kill, so the first name and any of
        // the child's are accepted.
        EXPECT_TRUE(std::string(name) == "first" || std::string(name).rfind("save ", 0) == 0) << name;
        // MeteorShowersSort is the last key of the written layout, so finding it shows that the
        // document reaches its end.
        EXPECT_NE(CSettings::getValue(tree, "MeteorShowersSort", 0), nullptr) << "the document is whole";
        // The name checked above points into the tree, so the tree is deleted only now.
        DeleteCSettingsTree(tree);
    }
    // The temporary files of the killed writers are cleared by the next save.
    ASSERT_TRUE(settings().saveToPath(path.string()));
    // A killed writer may leave a file with .tmp- in its name. One more save by the living process
    // must have removed them all.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

}  // namespace

namespace {

// Every application key: a document holding a value other than its default is read and written
// back with that value (the setters' effects are tested above).
TEST_F(SettingsDocument, EveryApplicationKeyIsReadAndWrittenBack)
{
    // The values are spelled exactly as the writer puts them, reals with fifteen decimals and an
    // exponent, because the comparison is of text. AmbientSound is not here, as only the current
    // document sets it, nor is ZNSaveSwapped.
    const std::pair<const char*, const char*> keys[] = {
        {"SavedSettingsName", "Mine"},
        {"SavedSettingsDescription", "A night at the lake"},
        {"LocationName", "Lake"},
        {"ShowHUDAlways", "1"},
        {"SoundEffects", "0"},
        {"ShowAnimation", "0"},
        {"ShowFPS", "1"},
        {"PreventSleep", "1"},
        {"ColorStyle", "2"},
        {"ScreenBrightness", "5.000000000000000e-01"},
        {"FontScaleIndex", "2"},
        {"AllowRotation", "0"},
        {"TiltToUseCompass", "0"},
        {"RealTime", "0"},
        {"TimeFlowVisible", "1"},
        {"TimeFlowIndex", "7"},
        {"TimeFlowMultiplier", "2.500000000000000e+00"},
        {"TimeFlowSignStartup", "-1"},
        {"TimeFlowLoopAt", "2.460000500000000e+06"},
        {"TimeFlowLoopTo", "2.460001500000000e+06"},
        {"ScopeTiltToSlew", "1"},
        {"ScopeSaveLog", "1"},
        {"ScopeDrawTelrad", "1"},
        {"ScopeDrawCrosshairs", "0"},
        {"ScopeDrawCardinalDirections", "1"},
        {"ScopeLabelFOVs", "1"},
        {"ScopeDrawWhenDisconnected", "1"},
        {"ScopeFieldRotation", "1.250000000000000e+00"},
        {"ScopeCoordSystem", "2"},
        {"SettingsSection", "4"},
        {"SettingsRow", "7"},
        {"ScopeControlVisible", "1"},
        {"ZNSaveDisplayCoordSystem", "1"},
        {"ZNSaveDisplayFOV", "1.200000000000000e+02"},
        {"ZNSaveDisplayCenterLat", "-3.000000000000000e+01"},
        {"ZNSaveDisplayCenterLon", "1.500000000000000e+01"},
        {"ZNSaveShowPlanetOrbits", "0"},
        {"ZNSaveShowSelectedObjectPath", "1"},
        {"ZNSaveShowMoonOrbits", "0"},
        {"ZNSavePlanetMagLimitKey", "1.500000000000000e+01"},
        {"ZNSaveShowConstellations", "1"},
        {"ZNSaveShowConstellationNames", "1"},
        {"ZNSaveShowDeepSkyObjects", "1"},
        {"ZNSaveShowDeepSkyImages", "1"},
        {"ZNSaveShowStarNames", "1"},
        {"ZNSaveShowZenith", "1"},
        {"ZNSaveShowMeridian", "1"},
        {"TonightsBestSort", "Altitude"},
        {"PlanetsSort", "Rise Time"},
        {"MoonsSort", "Distance"},
        {"AsteroidsSort", "Visual Magnitude"},
        {"CometsSort", "Proper Name"},
        {"SatellitesSort", "Set Time"},
        {"NamedStarsSort", "Right Ascension"},
        {"BrightestStarsSort", "Declination"},
        {"NearestStarsSort", "Azimuth"},
        {"DoubleStarsSort", "Constellation"},
        {"VariableStarsSort", "Transit Time"},
        {"DeepSkySort", "Date"},
        {"MessierSort", "Catalog Number"},
        {"CaldwellSort", "Number then Name"},
        {"NGCICSort", "Altitude"},
        {"ConstellationsSort", "Right Ascension"},
        {"AsterismsSort", "Declination"},
        {"MeteorShowersSort", "Date"},
    };
    for (auto [key, value] : keys) {
        // Each key stands alone in its document, so the others fall back to their defaults and
        // cannot carry over from the round before.
        read(std::string(key) + "=" + value + "\n");
        CSettings* tree = settings().saveToCSettings();
        const char* written = CSettings::getValue(tree, key, 0);
        // A key that was not written gives a null pointer, which is shown as "(none)" in the
        // failure. The text belongs to the tree, so the tree is deleted after the check.
        EXPECT_STREQ(written ? written : "(none)", value) << key;
        DeleteCSettingsTree(tree);
    }
}

}  // namespace

namespace {

// The colour style key in pictures: the chart's own colours by day, dim red in night vision.
TEST_F(SettingsDocument, TheColourStyleKeyRecoloursTheChart)
{
    const int theme = kit::AppTheme::appTheme();
    std::vector<std::pair<int, int>> blueOverRed;
    // Day comes first, so index 0 of the results is the day and index 1 is night vision.
    for (bool night : {false, true}) {
        kit::AppTheme::setAppTheme(night ? kit::AppTheme::kNightVision : kit::AppTheme::kDefault);
        // Read after the theme is set, since the style is mapped by the theme in force. The fixed
        // date and place put the same sky into both pictures.
        read("ColorStyle=0\nRealTime=0\nJulianDate=2461389.4\nLongitude=2.35\nLatitude=48.85\n");
        view->drawImmediately(true);
        // The surface's context has to be current on this thread before its pixels can be read
        // back.
        ASSERT_TRUE(window->surface().makeCurrent());
        const pgl::Frame frame = pgl::ReadFrame(window->surface());
        ASSERT_FALSE(frame.empty());
        std::string error;
        app::WriteFramePNG(frame, (folder / (night ? "night-vision.png" : "colour-style-0.png")).string(), &error);
        int blue = 0, lit = 0;
        // Four bytes make a pixel. It counts as lit when its three colours add up to more than 30,
        // and as blue when blue exceeds red by more than 10: red 100 with blue 111 counts, with
        // blue 110 it does not.
        for (size_t i = 0; i + 3 < frame.rgba.size(); i += 4) {
            lit += frame.rgba[i] + frame.rgba[i + 1] + frame.rgba[i + 2] > 30;
            blue += frame.rgba[i + 2] > frame.rgba[i] + 10;
        }
        // Despite the vector's name, the second number is the count of lit pixels. It guards the
        // night picture, where an entirely black frame would also have no blue.
        blueOverRed.push_back({blue, lit});
    }
    kit::AppTheme::setAppTheme(theme);
    EXPECT_GT(blueOverRed[0].first, 0) << "the chart's own colours hold blue";
    EXPECT_GT(blueOverRed[1].second, 0) << "night vision still draws";
    EXPECT_EQ(blueOverRed[1].first, 0) << "night vision has no blue";
}

}  // namespace

namespace {

// A saved copy of the settings and its application to the live chart, with the temporary folder
// pointed at the test's own, which must be empty afterwards.
TEST_F(SettingsDocument, ASavedCopyAppliesBackAndNeitherLeavesAFileNorRenamesTheSettings)
{
    const fs::path temporary = folder / "tmp";
    fs::create_directories(temporary);
    const char* keptTmp = std::getenv("TMPDIR");
    // Copied before setenv, because a changed environment may invalidate the pointer that getenv
    // returned.
    const std::string kept = keptTmp ? keptTmp : "";
    setenv("TMPDIR", temporary.c_str(), 1);

    settings().savedSettingsName = "Current";
    settings().savedSettingsDescription = "as it is";
    settings().setFontScale(2);
    // The copy carries its own name and description, while the live settings must have theirs back
    // afterwards, as the checks below require.
    const auto record = app::SettingsDocumentImport::createSavedSettingsWithSettings(settings(), "Copy of Tonight");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->title(), "Copy of Tonight");
    EXPECT_EQ(record->revision(), 3);
    EXPECT_EQ(record->fileDescription(), settings().generateDefaultDescription());
    // The new name must also stand inside the text the record carries, not just in its title.
    EXPECT_EQ(record->valueForKey("SavedSettingsName").value_or(""), "Copy of Tonight");
    EXPECT_EQ(settings().savedSettingsName, "Current");
    EXPECT_EQ(settings().savedSettingsDescription, "as it is");

    // Moves the live value away from the 2 in the record, so that reading 2 below shows the record
    // was applied.
    settings().setFontScale(3);
    EXPECT_TRUE(app::SettingsDocumentImport::applySettings(record, settings()));
    EXPECT_EQ(settings().fontScale, 2);
    // With no record there is nothing to apply, and the answer is false.
    EXPECT_FALSE(app::SettingsDocumentImport::applySettings(nullptr, settings()));
    // Checked after both directions, so a temporary file left by making the copy or by applying it
    // would show here.
    EXPECT_TRUE(fs::is_empty(temporary));

    // An unset variable is unset again and not given an empty value, because the two are different
    // to whoever reads it next.
    if (keptTmp)
        setenv("TMPDIR", kept.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

}  // namespace
