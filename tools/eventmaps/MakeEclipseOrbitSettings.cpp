// Writes the settings document that shows a total solar eclipse from orbit: the Earth seen from
// the Moon's side at the moment of greatest eclipse, so that the Moon's shadow and the path of
// totality lie on the visible face. The eclipse and the Moon's place come from the engine; the
// document is written by the application's own settings writer over a chart that no screen
// shows.
//
// The viewpoint stays with the Earth (home object) in the ecliptic display, four Earth radii from
// its centre toward the Moon (the distance the chart's own orbit flight stops at), with the Earth
// selected and locked at the centre. The view on the ground that a landing gives back is the
// chart's default one, stored as orbit mode stores it.
//
//   make-eclipse-orbit-settings SKYDATA_FOLDER START_JD END_JD NAME OUTPUT.skyset
#include "CPlanet.h"
#include "CSettings.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "EclipseSky.h"
#include "Settings.h"
#include "SkyConstants.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kTool = "make-eclipse-orbit-settings";

// The field of the view from orbit: the Earth's disc, some 29 degrees across from four radii,
// fills most of its height.
constexpr float kOrbitFieldDegrees = 40.0f;

// "25.29° N, 104.1° W": a place named by its coordinates, as the program names a place it was
// given.
std::string PlaceText(double latitudeDegrees, double longitudeDegrees)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4g° %c, %.4g° %c", std::fabs(latitudeDegrees), latitudeDegrees < 0 ? 'S' : 'N',
                  std::fabs(longitudeDegrees), longitudeDegrees < 0 ? 'W' : 'E');
    return text;
}

// The chart's view on the ground goes into the document's store for the way back from orbit.
void KeepSurfaceView(CSkyChart& chart, app::Settings& settings)
{
    settings.znSaveDisplayCoordSystem = chart.mechanics().getDisplayCoordSystem();
    settings.znSaveDisplayFOV = float(chart.mechanics().getDisplayFOV() * kRadToDegFull);
    settings.znSaveDisplayCenterLon = float(chart.mechanics().getDisplayCenterLon() * kRadToDegFull);
    settings.znSaveDisplayCenterLat = float(chart.mechanics().getDisplayCenterLat() * kRadToDegFull);
    settings.znSavePlanetMagnitudeLimit = chart.getPlanetMagLimit();
    const ChartDocument& d = chart.document();
    settings.znSaveShowPlanetOrbits = d.showPlanetOrbits;
    settings.znSaveShowSelectedObjectPath = d.showSelectedObjectPath;
    settings.znSaveShowMoonOrbits = d.showMoonOrbits;
    settings.znSaveShowStarNames = d.showStarNames;
    settings.znSaveShowConstellations = d.showConstellations;
    settings.znSaveShowConstellationNames = d.showConstellationNames;
    settings.znSaveShowDeepSkyObjects = d.showDeepSkyObjects;
    settings.znSaveShowDeepSkyImages = d.showDeepSkyImages;
    settings.znSaveShowZenith = d.showZenith;
    settings.znSaveShowMeridian = d.showMeridian;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s SKYDATA_FOLDER START_JD END_JD NAME OUTPUT.skyset\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const double start = std::atof(argv[2]), end = std::atof(argv[3]);
    CSkyDatabase database(folder.c_str());
    CSkyChart chart(&database, "");
    if (!OpenSolarSystem(folder, database, chart.editableMechanics(), start, kTool)) return 1;
    const std::optional<SkyEvent> found = FirstTotalEclipse(chart.mechanics(), start, end, kTool);
    if (!found) return 1;
    const SkyEvent& eclipse = *found;
    CSkyObject* moon = database.getMoon();
    CSkyObject* earth = database.getEarth();
    if (!moon || !earth) {
        std::fprintf(stderr, "%s: the catalogue lacks the Earth or the Moon\n", kTool);
        return 1;
    }

    // The place of greatest eclipse, in universal time.
    chart.setLocation(eclipse.lonMax, eclipse.latMax, 0);
    chart.setTimeZone(0);
    chart.editableMechanics().setAutoDST(false);
    chart.setJulianDate(eclipse.jdMax);

    app::Settings settings;
    settings.savedSettingsName = argv[4];
    settings.locationName = PlaceText(eclipse.latMax * kRadToDegFull, eclipse.lonMax * kRadToDegFull);
    settings.realTime = false;
    KeepSurfaceView(chart, settings);

    // At the Earth's centre first, for the Moon's direction from there.
    SkyObjectID earthID;
    MakeEarthSkyObjectID(&earthID);
    chart.setDisplayCoordSystem(kCoordEcliptic);
    chart.setProjection(3);
    chart.editableMechanics().setHomeObjectID(&earthID);
    chart.editableMechanics().setHomeOffset(0, 0, 0);
    double lon = 0, lat = 0;
    if (!chart.getObjectCoordinates(moon, kCoordEcliptic, &lon, &lat)) {
        std::fprintf(stderr, "%s: the Moon has no place at %f\n", kTool, eclipse.jdMax);
        return 1;
    }
    chart.editableMechanics().setHomeOffset(lon, lat, 4 * chart.objectRadiusAU(earth));
    chart.setSelectedObject(&earthID);
    chart.setSelectedObjectLocked(true);
    chart.setHomePlanetLocked(true);
    chart.setDisplayCenterLonLatSystem(kCoordEcliptic, std::remainder(lon + kPiFull, kTwoPiFull), -lat);
    chart.setFieldOfView(kOrbitFieldDegrees * kDegToRadFull);
    // The Earth alone, with the maps drawn on its surface.
    chart.changeDocument([](ChartDocument& d) {
        d.showPlanetOrbits = false;
        d.showMoonOrbits = false;
        d.showSelectedObjectPath = false;
        d.showPlanetAtmospheres = false;
        d.showPlanetSurfaceOverlays = true;
        d.showConstellations = false;
        d.showConstellationNames = false;
        d.showStarNames = false;
        d.showDeepSkyObjects = false;
        d.showDeepSkyImages = false;
    });

    CSettings* document = settings.saveToCSettings(&chart);
    const bool written = WriteCSettingsFile(document, argv[5], 0);
    DeleteCSettingsTree(document);
    if (!written) {
        std::fprintf(stderr, "%s: %s could not be written\n", kTool, argv[5]);
        return 1;
    }
    return 0;
}
