// The chart's document: every switch, style, limit, scale and colour that the chart's part of a
// settings document stores, each field named after the key that stores it ("ShowPlanets" ->
// showPlanets). The values written below are the one list of defaults: what a key missing from a
// document reads as, so what a new chart and a first start without a document show. The key
// table that reads and writes the fields lives with the document (ChartDocument.cpp).
#pragma once

#include <cmath>
#include <cstdint>

class CSettings;

struct ChartDocument {
    static constexpr int kHorizonTextureSize = 256;

    // Horizon and daylight. "HorizonStyle": 2 the ground under the grids, 3 and above over the
    // planets, 3 and below with the horizon line; 4 a panorama photograph when one loads.
    bool showHorizon = true;
    int32_t horizonStyle = 4;
    bool showHorizonGlow = true;
    bool showHorizonCardinalPoints = true;
    double horizonAltitude = 0.0;  // radians; degrees in the document
    char horizonTexture[kHorizonTextureSize] = "";
    bool showDaylight = false;
    float daylightSkyRGB[3] = {0.2f, 0.7f, 0.8f};

    // Solar system.
    bool showPlanets = true;
    bool showPlanetGrids = false;
    bool showPlanetAxes = false;
    bool showPlanetNames = true;
    float showPlanetPhases = 1.0f;  // a flag kept as 1.0 or 0.0
    bool showPlanetSurfaces = true;
    bool showPlanetSurfaceFeatures = false;
    bool showPlanetSphere3D = true;
    bool showPlanetSurfaceOverlays = false;
    bool showPlanetAtmospheres = true;
    bool showMinorMoons = false;
    bool showEarthMoonShadowCircles = false;
    bool showAsteroids = false;
    bool showComets = false;
    bool showSatellites = false;
    bool showMinorPlanetNames = false;
    bool showPlanetOrbits = false;
    bool showMoonOrbits = false;
    bool showSelectedObjectPath = false;
    bool showSelectedObjectOrbit = false;
    bool showOrbitPeriNodeMarkers = false;
    // "PlanetMagLimitKey": the stored planet limit; planetMagLimit is the limit in effect.
    float planetMagLimitKey = 20.0f;
    float planetMagLimit = planetMagLimitKey;
    float planetMagnification = 1.0f;
    float moonMagnification = 1.0f;
    int32_t marsStyle = 0;
    float planetNameRGB[3] = {1, 1, 1};

    // Stars. "StarMagLimit" is the limit at the field of view of the moment (a missing key gives
    // the default at that field); the document keeps it for a 90-degree field (the base), and
    // the limit in effect for the frame.
    bool showStars = true;
    bool showStarNames = true;
    bool showStarProperNames = true;
    bool showStarBayerLetters = true;
    float starColorIntensity = 192 / 255.0f;  // 0..1; the document holds 0..255
    float starScale = 0.5f;
    float starNameDensity = 0.1f;
    static constexpr float kDefaultStarMagLimit = 5.6f;
    float starMagLimitBase = kDefaultStarMagLimit;
    float starMagLimit = kDefaultStarMagLimit;
    float starMagLimitMaximum = INFINITY;
    bool showDoubleStars = false;
    float starNameRGB[3] = {1, 1, 1};

    // Deep sky.
    bool showDeepSkyObjects = true;
    bool showDeepSkyImages = true;
    bool showMessierOnly = false;
    bool showDeepSkyAtWideFOV = false;
    static constexpr float kDefaultDeepSkyMagLimit = 9.0f;
    float deepSkyMagLimitBase = kDefaultDeepSkyMagLimit;
    float deepSkyMagLimit = kDefaultDeepSkyMagLimit;
    float deepSkyMagLimitMaximum = INFINITY;
    bool showDeepSkyNames = false;
    bool showDeepSkyProperNames = true;
    float deepSkyNameDensity = 0.5f;
    float deepSkyIntensity = 0.5f;
    bool showOpenClusters = true;
    bool showGlobularClusters = true;
    bool showBrightNebulae = true;
    bool showDarkNebulae = false;
    bool showPlanetaryNebulae = true;
    // "ShowGalaxies" sets all three galaxy classes: spiral, elliptical, and the others.
    bool showSpiralGalaxies = true;
    bool showEllipticalGalaxies = true;
    bool showOtherGalaxies = true;
    bool showGalaxyClusters = true;
    float deepSkyNameRGB[3] = {1, 1, 1};
    bool showUserImages = false;

    // Milky Way. "MilkyWayStyle" 1 draws the outline contours, 2 to 13 the all-sky images.
    bool showMilkyWay = true;
    int32_t milkyWayStyle = 3;
    float milkyWayIntensity = 0.5f;
    bool milkyWayFades = true;
    bool milkyWayParticleGalaxy = true;

    // Constellations and asterisms.
    bool showConstellations = true;
    bool showConstellationsTraditional = true;
    bool showConstellationsModern = false;
    bool showConstellationsMythical = false;
    bool showConstellationsBoundary = false;
    bool showConstellationNames = false;
    bool showConstellationAbbreviations = false;
    bool selectConstellations = false;
    float constellationIntensity = 0.5f;
    bool zodiacConstellationsOnly = false;
    bool showAsterisms = false;
    bool showAsterismNames = false;

    // Grids and reference marks. "GridCoordSystem" is one of the four grid-system flags.
    bool showGrid = false;
    bool gridEquatorial = true;
    bool gridHorizon = false;
    bool gridEcliptic = false;
    bool gridGalactic = false;
    bool showCelestialEquator = false;
    bool showCelestialEquatorTicks = false;
    bool showGalacticEquator = false;
    bool showEcliptic = false;
    bool showEclipticTicks = false;
    bool showMeridian = false;
    bool showMeridianTicks = false;
    bool showCelestialPoles = false;
    bool showGalacticPoles = false;
    bool showEclipticPoles = false;
    bool showEquinoxMarkers = false;
    bool showSolsticeMarkers = false;
    bool showZenith = true;

    // Highlighted objects (written and read with the objects only).
    bool showHighlightedObjectCircles = true;
    bool showHighlightedObjectLabels = true;
    bool showHighlightedObjectOrbits = false;
    bool showHighlightedObjectPaths = false;

    // H-R diagram: the rectangle in pixels (absolute) or in fractions of the viewport, whichever
    // "HRDiagramUsesAbsoluteRect" names; the quantities on the axes and the drawing switches.
    bool showHRDiagram = false;
    bool hrDiagramUsesAbsoluteRect = false;
    float hrRectAbsolute[4] = {0, 0, 0, 0};  // left, top, width, height
    float hrRectRelative[4] = {0, 0, 0, 0};
    int32_t hrDiagramPropertyX = 2;
    int32_t hrDiagramPropertyY = 0;
    bool hrDiagramGridlines = true;
    bool hrDiagramRegionLabels = true;
    int32_t hrDiagramLuminosityClass = 8;
    bool usePlanetShader = false;

    // The groups of keys, in the order the chart's part of a document writes them; the chart's
    // own keys come between them (observer and selection before the horizon, user locations
    // after the layers, highlighted and configured objects after the highlight switches).
    enum class Keys { kHorizon, kLayers, kHighlights, kHRDiagram };

    // Appends the keys of a group in document order: limits for the field of view given
    // (radians), "JupiterGRSLongitudeOverride" (kept by the mechanics) with the value given.
    void writeKeys(CSettings* list, Keys group, double fov, float jupiterGRSLongitudeOverride);
    // Reads the keys of a group; a key the list lacks (every key of a null list) takes its value
    // from the defaults above. The limits are read for the field of view given.
    void readKeys(const CSettings* list, Keys group, double fov);
    // Every group from the list, so that a null list gives the defaults.
    void readAllKeys(const CSettings* list, double fov);

    // Magnitude limits at a field of view (radians). The getters also store the value in effect.
    float starMagLimitAt(double fov);
    void setStarMagLimit(float limit, double fov);
    float deepSkyMagLimitAt(double fov);
    void setDeepSkyMagLimit(float limit, double fov);
    float getPlanetMagLimit();
    void setPlanetMagLimit(float limit);

    // The H-R rectangle in the form given, and setting it (which also selects that form).
    const float* hrDiagramRect(bool absolute) const { return absolute ? hrRectAbsolute : hrRectRelative; }
    void setHRDiagramRect(bool absolute, float left, float top, float width, float height);
    // The horizon panorama's file name (at most 255 characters); false when unchanged or null.
    bool setHorizonTexture(const char* name);
};

// The limit at a field of view (radians) for a limit kept at a 90-degree field: base + 3.96
// log10((pi/2) / (fov / scale)); -infinity when scale is not above 0. BaseMagLimitForFOV is the
// inverse.
float MagLimitForFOV(float base, double fov, float scale);
float BaseMagLimitForFOV(float limit, double fov, float scale);
