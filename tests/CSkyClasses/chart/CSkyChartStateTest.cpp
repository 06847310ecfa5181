// The chart's keys in settings documents: reader defaults, the full write order, a round trip of
// every key, and the keys whose reading converts or fans out.
#include "Calendars.h"
#include "ChartFixtures.h"
#include "CSettings.h"
#include "CSkyChart.h"
#include "LocationDatabase.h"
#include "TestChart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One degree in radians. It differs from pi / 180 by about 4e-15, so 45 degrees is off by some
// 2e-13, which still fits the tightest tolerance used below, 1e-12.
constexpr double kDegCSkyChartState = 0.01745329251993889;

// A document holds its keys as siblings behind a first node, as the settings documents do
// behind their version key.
struct Document {
    // The version node means the list is not empty when the first key is appended, so the head
    // pointer stays the same however many keys follow.
    Document() : list(new CSettings("ZenitharaSettingsVersion", "3.0")) {}
    // The document owns the whole tree, including groups appended to it. A copy would share the
    // pointer and delete it a second time, so pass the list rather than the struct.
    ~Document() { DeleteCSettingsTree(list); }
    void add(const char* name, const char* value) { CSettings::appendString(list, name, value); }
    // Lists the top-level names in document order, duplicates included, and leaves out the version
    // node, which the chart did not write. Children of a group are not visited.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const CSettings* node = list->next; node; node = node->next) out.push_back(node->name);
        return out;
    }
    CSettings* list;
};

// Every key the chart writes with both flags, in order (one user location, two highlighted
// objects, one configured body).
const char* const kWriteOrder[] = {"Longitude",
                                   "Latitude",
                                   "Altitude",
                                   "JulianDate",
                                   "TimeZone",
                                   "Calendar",
                                   "AutoDST",
                                   "DeltaT",
                                   "AutoDeltaT",
                                   "DisplayCoordSystem",
                                   "DisplayCenterLon",
                                   "DisplayCenterLat",
                                   "DisplayProjection",
                                   "DisplayFOV",
                                   "DisplayFlippedVert",
                                   "DisplayFlippedHoriz",
                                   "CurrentPrecession",
                                   "PrecessionEpoch",
                                   "Nutation",
                                   "Aberration",
                                   "Proper Motion",
                                   "Light Time",
                                   "Refraction",
                                   "DateFmtStr",
                                   "TimeFmtStr",
                                   "RADecFmt",
                                   "AltAzFmt",
                                   "LatLonFmt",
                                   "EclipticLatLonFmt",
                                   "GalacticLatLonFmt",
                                   "SelectedObject",
                                   "SelectedObjectLocked",
                                   "HomeObject",
                                   "HomePlanetLocked",
                                   "HomePlanetDistance",
                                   "HomePlanetLatitude",
                                   "HomePlanetLongitude",
                                   "FollowHomePlanet",
                                   "ShowHorizon",
                                   "HorizonStyle",
                                   "ShowHorizonGlow",
                                   "ShowHorizonCardinalPoints",
                                   "HorizonAltitude",
                                   "HorizonTexture",
                                   "ShowDaylight",
                                   "DaylightSkyRGB",
                                   "ShowPlanets",
                                   "ShowPlanetGrids",
                                   "ShowPlanetAxes",
                                   "ShowPlanetNames",
                                   "ShowPlanetPhases",
                                   "ShowPlanetSurfaces",
                                   "ShowPlanetSurfaceFeatures",
                                   "ShowPlanetSphere3D",
                                   "ShowPlanetSurfaceOverlays",
                                   "ShowPlanetAtmospheres",
                                   "ShowMinorMoons",
                                   "ShowEarthMoonShadowCircles",
                                   "ShowAsteroids",
                                   "ShowComets",
                                   "ShowSatellites",
                                   "ShowMinorPlanetNames",
                                   "ShowPlanetOrbits",
                                   "ShowMoonOrbits",
                                   "ShowSelectedObjectPath",
                                   "ShowSelectedObjectOrbit",
                                   "ShowOrbitPeriNodeMarkers",
                                   "PlanetMagLimitKey",
                                   "PlanetMagnification",
                                   "MoonMagnification",
                                   "JupiterGRSLongitudeOverride",
                                   "MarsStyle",
                                   "PlanetNameRGB",
                                   "ShowStars",
                                   "ShowStarNames",
                                   "ShowStarProperNames",
                                   "ShowStarBayerLetters",
                                   "StarColorIntensity",
                                   "StarScale",
                                   "StarNameDensity",
                                   "StarMagLimit",
                                   "StarMagLimitMaximum",
                                   "ShowDoubleStars",
                                   "StarNameRGB",
                                   "ShowDeepSkyObjects",
                                   "ShowDeepSkyImages",
                                   "ShowMessierOnly",
                                   "ShowDeepSkyAtWideFOV",
                                   "DeepSkyMagLimit",
                                   "DeepSkyMagLimitMaximum",
                                   "ShowDeepSkyNames",
                                   "ShowDeepSkyProperNames",
                                   "DeepSkyNameDensity",
                                   "DeepSkyIntensity",
                                   "ShowOpenClusters",
                                   "ShowGlobularClusters",
                                   "ShowBrightNebulae",
                                   "ShowDarkNebulae",
                                   "ShowPlanetaryNebulae",
                                   "ShowGalaxies",
                                   "ShowGalaxyClusters",
                                   "DeepSkyNameRGB",
                                   "ShowUserImages",
                                   "ShowMilkyWay",
                                   "MilkyWayStyle",
                                   "MilkyWayIntensity",
                                   "MilkyWayFades",
                                   "MilkyWayParticleGalaxy",
                                   "ShowConstellations",
                                   "ShowConstellationsTraditional",
                                   "ShowConstellationsModern",
                                   "ShowConstellationsMythical",
                                   "ShowConstellationsBoundary",
                                   "ShowConstellationNames",
                                   "ShowConstellationAbbreviations",
                                   "SelectConstellations",
                                   "ConstellationIntensity",
                                   "ZodiacConstellationsOnly",
                                   "ShowAsterisms",
                                   "ShowAsterismNames",
                                   "ShowGrid",
                                   "GridCoordSystem",
                                   "ShowCelestialEquator",
                                   "ShowCelestialEquatorTicks",
                                   "ShowGalacticEquator",
                                   "ShowEcliptic",
                                   "ShowEclipticTicks",
                                   "ShowMeridian",
                                   "ShowMeridianTicks",
                                   "ShowCelestialPoles",
                                   "ShowGalacticPoles",
                                   "ShowEclipticPoles",
                                   "ShowEquinoxMarkers",
                                   "ShowSolsticeMarkers",
                                   "ShowZenith",
                                   "UserLocation",
                                   "ShowHighlightedObjectCircles",
                                   "ShowHighlightedObjectLabels",
                                   "ShowHighlightedObjectOrbits",
                                   "ShowHighlightedObjectPaths",
                                   "HighlitedObject",
                                   "HighlitedObject",
                                   "ConfiguredObject",
                                   "ShowHRDiagram",
                                   "HRDiagramUsesAbsoluteRect",
                                   "HRDiagramRectLeft",
                                   "HRDiagramRectTop",
                                   "HRDiagramRectWidth",
                                   "HRDiagramRectHeight",
                                   "HRDiagramPropertyX",
                                   "HRDiagramPropertyY",
                                   "HRDiagramGridlines",
                                   "HRDiagramRegionLabels",
                                   "HRDiagramLuminosityClass",
                                   "UsePlanetShader"};

// Flattens a document into "name=value" lines, children indented, for comparison.
void Flatten(const CSettings* list, const std::string& indent, std::vector<std::string>& out)
{
    for (const CSettings* node = list; node; node = node->next) {
        // A group has no value and is shown as "{", so it cannot be mistaken for a key with an
        // empty value. Its children follow directly, two spaces deeper, which makes a difference
        // in nesting or order show up as a different line.
        out.push_back(indent + node->name + "=" + (node->value ? node->value : "{"));
        Flatten(node->firstChild, indent + "  ", out);
    }
}

TEST(ChartState, EmptyDocumentGivesTheReaderDefaults)
{
    chartfixtures::SkyFolder sky;
    TestChart chart(sky.database(), "");
    // Move everything away from the defaults first, so that reading has to put each back.
    chart.setLocation(1, 0.5, 300);
    chart.setTimeZone(0.25);
    // Any date other than J2000 will do here; the reader must replace it although the document has
    // no JulianDate.
    chart.setJulianDate(2460000.5);
    chart.setDisplayCenterLonLatSystem(1, 1, 0.2);
    chart.setFieldOfView(0.1);
    chart.setProjection(1);
    chart.changeDocument([&](ChartDocument& d) { d.horizonStyle = 1; });
    chart.changeDocument([&](ChartDocument& d) { d.showZenith = 0; });

    Document empty;
    // Reading succeeds with 1 even though the document holds none of the chart's keys: a missing
    // key means its default, not the value the chart had before.
    EXPECT_EQ(chart.readFromCSettings(empty.list, false, false), 1);
    EXPECT_EQ(chart.mechanics().longitude(), 0.0);
    EXPECT_EQ(chart.mechanics().latitude(), 0.0);
    // The qualified name picks the altitude of the CSkyCoordinates base class, the observer's
    // height that setLocation stored.
    EXPECT_EQ(chart.mechanics().CSkyCoordinates::altitude(), 0.0);
    EXPECT_EQ(chart.mechanics().julianDate(), 2451545.0);
    EXPECT_EQ(chart.mechanics().timeZone(), 0.0);
    EXPECT_EQ(chart.mechanics().calendar(), 2);
    EXPECT_EQ(chart.mechanics().getDisplayCoordSystem(), 2);
    EXPECT_NEAR(chart.mechanics().getDisplayCenterLon(), 0.0, 1e-12);
    // Angles are held in radians while the document's defaults are in degrees, hence a tolerance
    // instead of an exact comparison.
    EXPECT_NEAR(chart.mechanics().getDisplayCenterLat(), 45 * kDegCSkyChartState, 1e-12);
    EXPECT_NEAR(chart.mechanics().getDisplayFOV(), 45 * kDegCSkyChartState, 1e-12);
    EXPECT_EQ(chart.mechanics().getDisplayProjection(), 3);
    SkyObjectID sun;
    MakeSunSkyObjectID(&sun);
    EXPECT_TRUE(SkyObjectIDsEqual(&chart.selectedObjectID(), &sun));
    // The Sun has to be found as an object as well as an ID, which is why this chart needs a sky
    // folder behind it.
    ASSERT_NE(chart.selectedObject(), nullptr);
    EXPECT_FALSE(chart.selectedObjectLocked());
    // No home object stands for the surface of the Earth, the same state that the text
    // SurfaceOfEarth gives when read.
    EXPECT_EQ(chart.mechanics().homeObject(), nullptr);
    EXPECT_EQ(chart.document().horizonStyle, 4);
}

// A chart with every keyed value away from its default.
void SetEveryKey(TestChart& chart, const chartfixtures::SkyFolder& sky)
{
    chart.setLocation(-70.7 * kDegCSkyChartState, -29.25 * kDegCSkyChartState, 2400);
    // The chart keeps the zone as a fraction of a day, whereas the document stores hours: -4 hours
    // is -4 / 24 here.
    chart.setTimeZone(-4.0 / 24);
    chart.setJulianDate(2460123.25);
    chart.editableMechanics().setCalendar(1);
    // Given in days as well, so 69 seconds are divided by 86400. The false turns the automatic
    // value off; otherwise the number set here need not be the one written.
    chart.editableMechanics().setDeltaT(false, 69.0 / 86400);
    chart.editableMechanics().setAutoDST(false);
    chart.setDisplayCenterLonLatSystem(1, 83 * kDegCSkyChartState, -5 * kDegCSkyChartState);
    chart.setProjection(1);
    // The field is set before the magnitude limits further down, because changing it shifts the
    // star and deep-sky limits.
    chart.setFieldOfView(12 * kDegCSkyChartState);
    chart.setFlippedHoriz(true);
    chart.editableMechanics().setPrecession(false, false, 2433282.4235);
    chart.editableMechanics().setAberrationOn(true);
    chart.editableMechanics().setLightTimeOn(false);
    chart.editableMechanics().setRefractionOn(false);
    chart.editableMechanics().setProperMotionOn(true);
    chart.editableMechanics().setDateFormat("%d.%m.%Y");
    chart.editableMechanics().setTimeFormat("%H:%M");
    chart.editableMechanics().setRADecFormat(2);
    chart.editableMechanics().setAzFormat(0);
    chart.editableMechanics().setLonFormat(1);
    chart.editableMechanics().setEclipticLonFormat(2);
    chart.editableMechanics().setGalacticLonFormat(0);
    // Three different bodies serve as selection, home and highlight, so a mix-up between those
    // keys changes the written document.
    SkyObjectID mars = sky.bodyID(4), moon = sky.bodyID(10), jupiter = sky.bodyID(5);
    chart.setSelectedObject(&mars);
    chart.setSelectedObjectLocked(true);
    chart.editableMechanics().setHomeObject(&moon);
    chart.editableMechanics().setHomeOffset(0.5, 0.25, 0.01);
    chart.editableMechanics().setFollowHomeObject(false);
    chart.changeDocument([&](ChartDocument& d) { d.showHorizon = 0; });
    chart.changeDocument([&](ChartDocument& d) { d.horizonStyle = 3; });
    chart.changeDocument([&](ChartDocument& d) { d.showHorizonGlow = 0; });
    chart.changeDocument([&](ChartDocument& d) { d.showHorizonCardinalPoints = 0; });
    chart.setHorizonAltitude(2 * kDegCSkyChartState);
    chart.setHorizonTexture("Desert.png");
    chart.changeDocument([&](ChartDocument& d) { d.showDaylight = 0; });
    chart.changeDocument([](ChartDocument& d) { SetColorRGB(d.daylightSkyRGB, 0.25f, 0.5f, 0.75f); });

    chart.changeDocument([&](ChartDocument& k) {
        k.showPlanetGrids = 1;
        k.showPlanetPhases = 0;
        k.showComets = 1;
        chart.setPlanetMagLimit(14.5f);
        k.planetMagnification = 3;
        k.marsStyle = 2;
        SetColorRGB(k.planetNameRGB, 1, 0.5f, 0);
        // The key stores a whole number from 0 to 255, so the value is a fraction of 255.
        // Something like 0.5 would be written as 127 and could not come back as 0.5.
        k.starColorIntensity = 100 / 255.0f;
        k.starScale = 0.75f;
        k.starNameDensity = 0.3f;
        // Set through the chart and after the field of view, since the limit applies to the field
        // at the moment of the call. Set before it, 7.25 would have moved along with the change of
        // field.
        chart.setStarMagLimit(7.25f);
        k.starMagLimitMaximum = 11;
        k.showDoubleStars = 1;
        chart.setDeepSkyMagLimit(10.5f);
        k.deepSkyMagLimitMaximum = 14;
        k.showDarkNebulae = 1;
        // One key, ShowGalaxies, covers these three fields. They are set alike because a single
        // value cannot carry a mixture through the round trip.
        k.showSpiralGalaxies = k.showEllipticalGalaxies = k.showOtherGalaxies = 0;
        k.showMilkyWay = 1;
        k.milkyWayStyle = 7;
        k.milkyWayIntensity = 0.9f;
        k.showConstellationsMythical = 1;
        k.constellationIntensity = 0.8f;
        k.showGrid = 1;
        // The four grid flags share the key GridCoordSystem. The equatorial flag is cleared before
        // the galactic one is set, so that a single system is on and the key has one number to
        // hold.
        k.gridEquatorial = 0;
        k.gridGalactic = 1;
        k.showSolsticeMarkers = 1;
    });
    // This override lives in the mechanics and not in the chart document, so reading a document
    // does not touch it and tests that compare charts have to set it themselves.
    chart.editableMechanics().setJupiterGRSLongitudeOverride(123.0f);

    chart.changeDocument([&](ChartDocument& d) { d.showHighlightedObjectLabels = 0; });
    chart.changeDocument([&](ChartDocument& d) { d.showHighlightedObjectPaths = 1; });
    // The order matters: the list is written and read back in sequence, and Jupiter is expected
    // first afterwards.
    SkyObjectID highlighted[] = {jupiter, mars};
    chart.setHighlightedObjects(highlighted, 2);
    SkyObjectID saturnID = sky.bodyID(6);
    bool resident = false;
    CSkyObject* saturn = sky.database()->getSkyObject(&saturnID, &resident);
    // A failed assertion leaves this function but not its caller, so callers ask HasFatalFailure
    // before they go on with a half-configured chart.
    ASSERT_TRUE(saturn && resident);
    // The texture name is stored on the planet in the sky database, not in the chart. It is what
    // makes the chart write a ConfiguredObject, and other charts on the same database see it too.
    static_cast<CPlanet*>(saturn)->setTextureName("SaturnRings.jpg");

    chart.changeDocument([&](ChartDocument& d) { d.showHRDiagram = 1; });
    chart.setHRDiagramRect(false, 0.05f, 0.1f, 0.3f, 0.2f);
    chart.changeDocument([&](ChartDocument& d) { d.hrDiagramPropertyX = 1; });
    chart.changeDocument([&](ChartDocument& d) { d.hrDiagramPropertyY = 2; });
    chart.changeDocument([&](ChartDocument& d) { d.hrDiagramGridlines = 0; });
    chart.changeDocument([&](ChartDocument& d) { d.hrDiagramRegionLabels = 0; });
    chart.changeDocument([&](ChartDocument& d) { d.hrDiagramLuminosityClass = 0; });
    chart.changeDocument([&](ChartDocument& d) { d.usePlanetShader = 1; });
}

// Writes a chart's document keys (the horizon to the H-R diagram) as "name=value" lines.
std::vector<std::string> DocumentKeys(TestChart& chart)
{
    Document doc;
    // The first flag covers the user locations and the second the highlighted and configured
    // objects. Locations are left out because they do not belong to a chart's document.
    chart.writeToCSettings(doc.list, false, true);
    std::vector<std::string> lines;
    bool inDocument = false;
    for (const CSettings* node = doc.list->next; node; node = node->next) {
        // Once ShowHorizon has been seen the switch stays on. The keys before it, such as place,
        // date and selection, differ between the charts compared and would hide the result.
        inDocument = inDocument || std::string(node->name) == "ShowHorizon";
        // Groups have no value and are skipped, so the comparison covers plain keys.
        if (inDocument && node->value) lines.push_back(std::string(node->name) + "=" + node->value);
    }
    return lines;
}

TEST(ChartState, ANewChartShowsWhatAnEmptyDocumentReads)
{
    // One list of defaults: a chart that has read no document writes the same document keys as
    // one that was moved away from every default and then read a document without chart keys.
    chartfixtures::SkyFolder sky;
    TestChart fresh(sky.database(), "");
    TestChart reread(sky.database(), "");
    SetEveryKey(reread, sky);
    // The helper's fatal assertions end the helper alone; without this line the comparison would
    // run on a chart that was not fully changed.
    if (HasFatalFailure()) return;
    Document empty;
    // The flag for objects is on, so that the highlighted bodies and the texture name set by the
    // helper are cleared along with the plain keys.
    reread.readFromCSettings(empty.list, false, true);
    // Reading leaves this value alone, yet its key is among those compared. Without the copy the
    // helper's 123 would remain and the lists would differ for a reason unrelated to the defaults.
    reread.editableMechanics().setJupiterGRSLongitudeOverride(fresh.mechanics().jupiterGRSLongitudeOverride());
    EXPECT_EQ(DocumentKeys(fresh), DocumentKeys(reread));
}

TEST(ChartState, EveryKeyRoundTripsInWriteOrder)
{
    chartfixtures::SkyFolder sky;
    ASSERT_TRUE(InitLocationDatabase(false));
    // User locations are shared by the whole process. They are cleared at the start so that
    // exactly one UserLocation is written, and at the end so that later tests do not find it.
    ClearUserLocations();
    // Longitude comes before latitude, and the zone is in hours here, not in days as in the chart.
    Location site = {"Cerro Pachon", 0, -70.74f, -30.24f, 2715, -4, 0, ""};
    ASSERT_TRUE(InsertUserLocation(0, &site));

    Document first, second;
    {
        // The first chart ends with this block, so the document is the sole route by which its own
        // settings can reach the second chart.
        TestChart chart(sky.database(), "");
        SetEveryKey(chart, sky);
        if (HasFatalFailure()) return;
        chart.writeToCSettings(first.list, true, true);
    }
    std::vector<std::string> expected(std::begin(kWriteOrder), std::end(kWriteOrder));
    // Comparing whole lists catches a missing key, an extra one and a changed order alike.
    // HighlitedObject appears twice because two objects are highlighted.
    EXPECT_EQ(first.names(), expected);

    // Read into a fresh chart (and a cleared configuration), write again: the same document.
    ClearUserLocations();
    SkyObjectID saturnID = sky.bodyID(6);
    bool resident = false;
    // The texture name sits on the shared planet and outlives the first chart. Left in place, it
    // would be written again even if the reader had ignored ConfiguredObject.
    static_cast<CPlanet*>(sky.database()->getSkyObject(&saturnID, &resident))->setTextureName(nullptr);
    TestChart reread(sky.database(), "");
    reread.editableMechanics().setJupiterGRSLongitudeOverride(123.0f);  // kept by the chart, never read from documents
    reread.readFromCSettings(first.list, true, true);
    reread.writeToCSettings(second.list, true, true);
    std::vector<std::string> a, b;
    Flatten(first.list, "", a);
    Flatten(second.list, "", b);
    // Two equal documents show that each value survives one reading and one writing. The checks
    // after it look at the restored state directly, in case both passes agreed on something wrong.
    EXPECT_EQ(a, b);

    EXPECT_EQ(reread.highlightedCount(), 2);
    EXPECT_EQ(reread.highlightedObjectID(0).index, 5);
    EXPECT_STREQ(static_cast<CPlanet*>(sky.database()->getSkyObject(&saturnID, &resident))->getTextureName(),
                 "SaturnRings.jpg");
    Location back;
    ASSERT_TRUE(GetUserLocation(0, &back));
    EXPECT_STREQ(back.name, "Cerro Pachon");
    // Locations hold single precision, hence the float comparison after a trip through text.
    EXPECT_FLOAT_EQ(back.latitude, -30.24f);
    ClearUserLocations();
}

TEST(ChartState, WithoutTheFlagsObjectsAndLocationsStayAsTheyWere)
{
    chartfixtures::SkyFolder sky;
    TestChart chart(sky.database(), "");
    SkyObjectID venus = sky.bodyID(2);
    // There must be a highlighted object for its absence from the document to mean anything.
    chart.setHighlightedObjects(&venus, 1);
    Document doc;
    chart.writeToCSettings(doc.list, false, false);
    for (const std::string& name : doc.names()) {
        EXPECT_NE(name, "HighlitedObject");
        EXPECT_NE(name, "UserLocation");
        // The flag governs the display switches of highlighted objects too, not just the list of
        // objects.
        EXPECT_NE(name, "ShowHighlightedObjectCircles");
    }
    TestChart other(sky.database(), "");
    SkyObjectID mars = sky.bodyID(4);
    other.setHighlightedObjects(&mars, 1);
    bool resident = false;
    auto* marsBody = static_cast<CPlanet*>(sky.database()->getSkyObject(&mars, &resident));
    marsBody->setTextureName("MarsViking.jpg");
    // The document says nothing about objects, and with the flag off that silence must not be read
    // as an empty list: Mars stays highlighted and keeps its texture.
    other.readFromCSettings(doc.list, false, false);
    ASSERT_EQ(other.highlightedCount(), 1);
    EXPECT_EQ(other.highlightedObjectID(0).index, 4);
    EXPECT_STREQ(marsBody->getTextureName(), "MarsViking.jpg");
    // With the flag a document without configured bodies clears the textures.
    other.readFromCSettings(doc.list, false, true);
    // With the flag on, the same silence means there are none. The cleared name reads back as an
    // empty string, not as null, so it can be compared as text.
    EXPECT_STREQ(marsBody->getTextureName(), "");
    EXPECT_EQ(other.highlightedCount(), 0);
}

TEST(ChartState, ZoneFormatsAndCoordinateSystem)
{
    TestChart chart(nullptr, "");
    Document doc;
    // Hours west of Greenwich are negative; -5 is held as -5 / 24 of a day and written back as -5.
    doc.add("TimeZone", "-5");
    doc.add("RADecFmt", "1");
    doc.add("AltAzFmt", "2");
    doc.add("LatLonFmt", "1");
    doc.add("EclipticLatLonFmt", "0");
    doc.add("GalacticLatLonFmt", "3");
    doc.add("DisplayCoordSystem", "4");
    doc.add("DisplayCenterLon", "266.4");
    doc.add("DisplayCenterLat", "-28.9");
    // Here the home object is plain text instead of a group with an ObjectID, and it must be
    // accepted without a database.
    doc.add("HomeObject", "SurfaceOfEarth");
    chart.readFromCSettings(doc.list, false, false);

    EXPECT_DOUBLE_EQ(chart.mechanics().timeZone(), -5.0 / 24);
    EXPECT_EQ(chart.mechanics().raFormat(), 1);
    // One key sets both formats of a pair. The latitude-like one gets the value plus 4: 1 gives 5,
    // 2 gives 6, 0 gives 4 and 3 gives 7.
    EXPECT_EQ(chart.mechanics().decFormat(), 5);
    EXPECT_EQ(chart.mechanics().azFormat(), 2);
    EXPECT_EQ(chart.mechanics().altFormat(), 6);
    EXPECT_EQ(chart.mechanics().lonFormat(), 1);
    EXPECT_EQ(chart.mechanics().latFormat(), 1);  // geographic latitude takes the value unchanged
    EXPECT_EQ(chart.mechanics().eclipticLonFormat(), 0);
    EXPECT_EQ(chart.mechanics().eclipticLatFormat(), 4);
    EXPECT_EQ(chart.mechanics().galacticLatFormat(), 7);
    EXPECT_EQ(chart.mechanics().getDisplayCoordSystem(), 4);
    EXPECT_NEAR(chart.mechanics().getDisplayCenterLon(), 266.4 * kDegCSkyChartState, 1e-9);
    EXPECT_NEAR(chart.mechanics().getDisplayCenterLat(), -28.9 * kDegCSkyChartState, 1e-9);
    // Null is the chart's form of SurfaceOfEarth, and the writer turns it back into that text
    // below.
    EXPECT_EQ(chart.mechanics().homeObject(), nullptr);

    Document out;
    chart.writeToCSettings(out.list, false, false);
    EXPECT_DOUBLE_EQ(CSettings::getDouble(out.list, "TimeZone", 0, 0), -5.0);
    EXPECT_NEAR(CSettings::getDouble(out.list, "DisplayCenterLon", 0, 0), 266.4, 1e-9);
    EXPECT_STREQ(CSettings::getString(out.list, "HomeObject", 0, ""), "SurfaceOfEarth");
    // The value written is that of the azimuth, 2, and not the 6 derived from it, so reading it
    // again gives the same pair. The default of -1 would reveal a missing key.
    EXPECT_EQ(CSettings::getInt(out.list, "AltAzFmt", 0, -1), 2);
}

TEST(ChartState, DatesAndZonesBeyondEveryRangeReadAsTheDefaults)
{
    // 1e300 cast to a whole number of days (the weekday of the daylight-saving rules) is
    // undefined: such a document sets J2000 and zone 0, and the weekday of any date is one.
    const char* dates[] = {"1e300", "-1e300", "nan", "inf"};
    for (const char* date : dates) {
        TestChart chart(nullptr, "");
        // A zone other than 0 shows that the 0 found afterwards was set by the reader and not left
        // from construction.
        chart.setTimeZone(0.25);
        Document doc;
        doc.add("JulianDate", date);
        // The same text serves as zone and date, because both numbers have their own range check
        // and either may be broken.
        doc.add("TimeZone", date);
        chart.readFromCSettings(doc.list, false, false);
        EXPECT_EQ(chart.mechanics().timeZone(), 0.0) << date;
        EXPECT_EQ(chart.mechanics().julianDate(), kJ2000) << date;
    }
    // The bounds: a zone of at most a day either way, a date within 1e8 days of the calendars'
    // origin.
    const struct {
        // Date and zone of a row are judged separately. A zone of exactly 24 hours is kept and
        // 24.5 gives 0; 99999999 days is kept, while 100000001, just past 1e8, gives J2000.
        const char *date, *zone;
        double julianDate, zoneHours;
    } bounds[] = {
        {"2460000.5", "13.75", 2460000.5, 13.75},
        {"99999999", "24", 99999999, 24},
        {"-99999999", "-24", -99999999, -24},
        {"100000001", "24.5", kJ2000, 0},
        {"-1.5e8", "-25", kJ2000, 0},
    };
    for (const auto& b : bounds) {
        Document kept;
        kept.add("JulianDate", b.date);
        kept.add("TimeZone", b.zone);
        TestChart chart(nullptr, "");
        chart.setTimeZone(0.25);
        chart.readFromCSettings(kept.list, false, false);
        // The table is in hours and the chart in days, so the expected zone is divided by 24:
        // 13.75 becomes about 0.573.
        EXPECT_DOUBLE_EQ(chart.mechanics().timeZone(), b.zoneHours / 24) << b.zone;
        EXPECT_DOUBLE_EQ(chart.mechanics().julianDate(), b.julianDate) << b.date;
    }
    // The function is called directly, since the reader would have replaced such dates. 1e19 is
    // the subtle case: finite and modest for a double, but beyond a signed 64-bit integer, whose
    // largest value is about 9.2e18.
    for (const double jd : {1e300, -1e300, 1e19, double(NAN)}) {
        const int weekday = WeekdayOfJulianDate(jd, 0);
        EXPECT_TRUE(weekday >= 0 && weekday <= 6) << jd;
    }
}

TEST(ChartState, UnreadableObjectsFallBackOrAreDropped)
{
    chartfixtures::SkyFolder sky;
    TestChart chart(sky.database(), "");
    SkyObjectID venus = sky.bodyID(2), mars = sky.bodyID(4);
    Document doc;
    // Records the catalogue does not hold, carrying no name to find them again by.
    CSettings::appendObject(doc.list, "SelectedObject", new CSettings("ObjectID", "1,0,4000"));
    // Unreadable and readable entries alternate, so dropping one must close the gap: from 4001,
    // Venus, 4002, Mars the list becomes Venus, Mars at places 0 and 1.
    CSettings::appendObject(doc.list, "HighlitedObject", new CSettings("ObjectID", "1,0,4001"));
    // The new tree is handed to the document, which deletes it together with the rest.
    CSettings::appendObject(doc.list, "HighlitedObject", sky.database()->writeSkyObjectIDToCSettings(&venus, true));
    CSettings::appendObject(doc.list, "HighlitedObject", new CSettings("ObjectID", "1,0,4002"));
    CSettings::appendObject(doc.list, "HighlitedObject", sky.database()->writeSkyObjectIDToCSettings(&mars, true));
    CSettings::appendObject(doc.list, "HomeObject", new CSettings("ObjectID", "1,0,4003"));
    chart.readFromCSettings(doc.list, false, true);

    SkyObjectID sun;
    MakeSunSkyObjectID(&sun);
    // A selection that cannot be found falls back to the Sun, as a missing key does, so the chart
    // is not left with an ID that leads nowhere.
    EXPECT_TRUE(SkyObjectIDsEqual(&chart.selectedObjectID(), &sun));
    // Fatal, because the two lines below index the list and need both entries to exist.
    ASSERT_EQ(chart.highlightedCount(), 2);
    EXPECT_EQ(chart.highlightedObjectID(0).index, 2);
    EXPECT_EQ(chart.highlightedObjectID(1).index, 4);
    // The unreadable home object leaves the observer on the Earth's surface.
    EXPECT_EQ(chart.mechanics().homeObject(), nullptr);
}

// One key, the text given to the reader and the text expected from the next write. They differ
// where reading normalises: ShowPlanetPhases takes 7 as plain true and writes 1.
struct LayerCase {
    const char* key;
    const char* value;
    const char* writtenBack;  // null: the key is not written
};

TEST(ChartDocument, ConvertingKeysReadAndWriteBack)
{
    const LayerCase cases[] = {
        {"StarColorIntensity", "255", "255"}, {"StarColorIntensity", "0", "0"}, {"ShowPlanetPhases", "7", "1"},
        {"GridCoordSystem", "3", "3"},        {"GridCoordSystem", "2", "2"},    {"GridCoordSystem", "7", nullptr},
        {"ShowGalaxies", "0", "0"},
    };
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // A new chart for each row keeps one row's grid or colour setting from leaking into the
        // next.
        TestChart chart(nullptr, "");
        Document doc;
        doc.add(c.key, c.value);
        chart.readFromCSettings(doc.list, false, false);
        Document out;
        chart.writeToCSettings(out.list, false, false);
        // The lookup gives null for a key that is not there. This happens for GridCoordSystem 7:
        // it matches none of the grid systems, so no flag is on and there is no number to write.
        const char* written = CSettings::getValue(out.list, c.key, 0);
        if (c.writtenBack)
            EXPECT_STREQ(written, c.writtenBack);
        else
            EXPECT_EQ(written, nullptr);
    }
}

TEST(ChartDocument, FieldsBehindTheConvertingKeys)
{
    TestChart chart(nullptr, "");
    Document doc;
    doc.add("StarColorIntensity", "255");
    doc.add("ShowGalaxies", "0");
    doc.add("GridCoordSystem", "7");
    chart.readFromCSettings(doc.list, false, false);
    const ChartDocument& k = chart.document();
    // 255 / 255 is exactly 1, so no tolerance is needed.
    EXPECT_EQ(k.starColorIntensity, 1.0f);
    // A sum of 0 checks the three flags behind ShowGalaxies at once; the next line does the same
    // for the four grid flags, which an unknown system leaves all off.
    EXPECT_EQ(k.showSpiralGalaxies + k.showEllipticalGalaxies + k.showOtherGalaxies, 0);
    EXPECT_EQ(k.gridEquatorial + k.gridHorizon + k.gridEcliptic + k.gridGalactic, 0);

    // 0.5 is written as the integer part of 127.5.
    chart.changeDocument([&](ChartDocument& d) { d.starColorIntensity = 0.5f; });
    Document out;
    chart.writeToCSettings(out.list, false, false);
    // The fraction is cut, not rounded, as rounding would give 128. The default of -1 tells a
    // missing key from a written one.
    EXPECT_EQ(CSettings::getInt(out.list, "StarColorIntensity", 0, -1), 127);
}

TEST(ChartDocument, StarScaleMarksTheTextureOnlyWhenItChanges)
{
    TestChart chart(nullptr, "");
    Document same, other;
    same.add("StarScale", "0.5");
    other.add("StarScale", "0.75");
    chart.readFromCSettings(same.list, false, false);
    // The first read may have changed the scale from its initial value and set the mark, so it is
    // cleared here. The second read then finds 0.5 already in place and must leave the mark off,
    // sparing the texture a needless rebuild.
    chart.setStarTextureDirty(false);
    chart.readFromCSettings(same.list, false, false);
    EXPECT_EQ(chart.starTextureDirty(), 0);
    chart.readFromCSettings(other.list, false, false);
    EXPECT_EQ(chart.starTextureDirty(), 1);
    // 0.75 has an exact binary form, so the comparison can be exact.
    EXPECT_EQ(chart.document().starScale, 0.75f);
}

TEST(ChartDocument, GreatRedSpotOverrideSurvivesReading)
{
    TestChart chart(nullptr, "");
    chart.editableMechanics().setJupiterGRSLongitudeOverride(47.0f);
    Document with, without;
    with.add("JupiterGRSLongitudeOverride", "310");
    // The document offers 310 and the chart keeps 47: the key is written but not read. The second
    // document shows that a missing key does not reset the value either.
    chart.readFromCSettings(with.list, false, false);
    EXPECT_EQ(chart.mechanics().jupiterGRSLongitudeOverride(), 47.0f);
    chart.readFromCSettings(without.list, false, false);
    EXPECT_EQ(chart.mechanics().jupiterGRSLongitudeOverride(), 47.0f);
    Document out;
    chart.writeToCSettings(out.list, false, false);
    EXPECT_DOUBLE_EQ(CSettings::getDouble(out.list, "JupiterGRSLongitudeOverride", 0, 0), 47.0);
}

TEST(ChartDocument, MagnitudeLimitsFollowTheField)
{
    TestChart chart(nullptr, "");
    chart.setFieldOfView(1.5707963267945);  // 90 degrees
    chart.setStarMagLimit(6.0f);
    chart.setDeepSkyMagLimit(9.0f);
    // From 90 to 45 degrees. 3.96 * log10(2) is about 1.192, so the star limit goes from 6 to
    // 7.192 and the deep-sky limit from 9 to 10.192.
    chart.setFieldOfView(1.5707963267945 / 2);
    // Halving the field adds 3.96 log10 2 magnitudes.
    EXPECT_NEAR(chart.getStarMagLimit(), 6.0 + 3.96 * std::log10(2.0), 1e-5);
    EXPECT_NEAR(chart.getDeepSkyMagLimit(), 9.0 + 3.96 * std::log10(2.0), 1e-5);
    // The document field follows the limit in force at the current field of view, so what is saved
    // is the value on screen and not the one first set.
    EXPECT_NEAR(chart.document().starMagLimit, 6.0 + 3.96 * std::log10(2.0), 1e-5);
    // A field of zero or less has no logarithm to use. Minus infinity as the limit means that no
    // object is bright enough, and it avoids a result that is not a number. Both directions of the
    // conversion give the same answer.
    EXPECT_EQ(MagLimitForFOV(6, 1, 0), -INFINITY);
    EXPECT_EQ(BaseMagLimitForFOV(6, 1, -1), -INFINITY);
    // A new chart has the limits a document without them gives, each at its own field.
    TestChart fresh(nullptr, ""), reread(nullptr, "");
    Document empty;
    reread.readFromCSettings(empty.list, false, false);
    // Neither chart has its field set by hand, so each limit is taken at the field the chart
    // itself starts with or reads. Equal results mean that the constructor and the reader agree on
    // the defaults for both field and limit.
    EXPECT_FLOAT_EQ(fresh.getStarMagLimit(), reread.getStarMagLimit());
    EXPECT_FLOAT_EQ(fresh.getDeepSkyMagLimit(), reread.getDeepSkyMagLimit());
    EXPECT_EQ(fresh.getPlanetMagLimit(), reread.getPlanetMagLimit());
}

}  // namespace
