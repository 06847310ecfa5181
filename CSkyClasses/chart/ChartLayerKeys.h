// The display switches, limits, scales and colours of the sky layers: planets, stars, deep sky,
// Milky Way, constellations, grids and reference marks. Each field is named after the settings
// key that stores it ("ShowPlanets" -> showPlanets); the values below are the ones a new chart
// has before any settings document is read. The key table that reads and writes them lives with
// the chart (CSkyChartLayers.cpp).
#pragma once

#include <cmath>
#include <cstdint>

struct ChartLayerKeys {
    // Solar system.
    uint8_t showPlanets = 1;
    uint8_t showPlanetGrids = 0;
    uint8_t showPlanetAxes = 0;
    uint8_t showPlanetNames = 1;
    float showPlanetPhases = 1.0f;  // a flag kept as 1.0 or 0.0
    uint8_t showPlanetSurfaces = 1;
    uint8_t showPlanetSurfaceFeatures = 1;
    uint8_t showPlanetSphere3D = 1;
    uint8_t showPlanetSurfaceOverlays = 0;
    uint8_t showPlanetAtmospheres = 1;
    uint8_t showMinorMoons = 0;
    uint8_t showEarthMoonShadowCircles = 0;
    uint8_t showAsteroids = 0;
    uint8_t showComets = 0;
    uint8_t showSatellites = 0;
    uint8_t showMinorPlanetNames = 0;
    uint8_t showPlanetOrbits = 0;
    uint8_t showMoonOrbits = 0;
    uint8_t showSelectedObjectPath = 0;
    uint8_t showSelectedObjectOrbit = 0;
    uint8_t showOrbitPeriNodeMarkers = 0;
    // "PlanetMagLimitKey": the stored planet limit; planetMagLimit is the limit in effect.
    float planetMagLimitKey = INFINITY;
    float planetMagLimit = INFINITY;
    float planetMagnification = 1.0f;
    float moonMagnification = 1.0f;
    int32_t marsStyle = 0;
    float planetNameRGB[3] = {1, 1, 1};

    // Stars. The limits are kept for a 90-degree field (the base) and in effect for the frame.
    uint8_t showStars = 1;
    uint8_t showStarNames = 1;
    uint8_t showStarProperNames = 0;
    uint8_t showStarBayerLetters = 1;
    float starColorIntensity = 0.5f;  // 0..1; the document holds 0..255
    float starScale = 1.0f;
    uint8_t starTextureDirty = 1;
    float starNameDensity = 0.2f;
    float starMagLimitBase = 5.6f;
    float starMagLimit = 5.6f;
    float starMagLimitMaximum = INFINITY;
    uint8_t showDoubleStars = 0;
    float starNameRGB[3] = {1, 1, 1};

    // Deep sky.
    uint8_t showDeepSkyObjects = 1;
    uint8_t showDeepSkyImages = 1;
    uint8_t showMessierOnly = 0;
    uint8_t showDeepSkyAtWideFOV = 0;
    float deepSkyMagLimitBase = 6.5f;
    float deepSkyMagLimit = 6.5f;
    float deepSkyMagLimitMaximum = INFINITY;
    uint8_t showDeepSkyNames = 1;
    uint8_t showDeepSkyProperNames = 1;
    float deepSkyNameDensity = 0.8f;
    float deepSkyIntensity = 0.5f;
    uint8_t showOpenClusters = 1;
    uint8_t showGlobularClusters = 1;
    uint8_t showBrightNebulae = 1;
    uint8_t showDarkNebulae = 0;
    uint8_t showPlanetaryNebulae = 1;
    // "ShowGalaxies" sets all three galaxy classes: spiral, elliptical, and the others.
    uint8_t showSpiralGalaxies = 1;
    uint8_t showEllipticalGalaxies = 1;
    uint8_t showOtherGalaxies = 1;
    uint8_t showGalaxyClusters = 1;
    float deepSkyNameRGB[3] = {1, 1, 1};
    uint8_t showUserImages = 0;

    // Milky Way.
    uint8_t showMilkyWay = 0;
    int32_t milkyWayStyle = 3;
    float milkyWayIntensity = 0.75f;
    uint8_t milkyWayFades = 1;
    uint8_t milkyWayParticleGalaxy = 0;

    // Constellations and asterisms.
    uint8_t showConstellations = 1;
    uint8_t showConstellationsTraditional = 0;
    uint8_t showConstellationsModern = 1;
    uint8_t showConstellationsMythical = 0;
    uint8_t showConstellationsBoundary = 0;
    uint8_t showConstellationNames = 0;
    uint8_t showConstellationAbbreviations = 0;
    uint8_t selectConstellations = 1;
    float constellationIntensity = 0.5f;
    uint8_t zodiacConstellationsOnly = 0;
    uint8_t showAsterisms = 0;
    uint8_t showAsterismNames = 0;

    // Grids and reference marks. The grid system is one of four flags.
    uint8_t showGrid = 0;
    uint8_t gridEquatorial = 1;
    uint8_t gridHorizon = 0;
    uint8_t gridEcliptic = 0;
    uint8_t gridGalactic = 0;
    uint8_t showCelestialEquator = 0;
    uint8_t showCelestialEquatorTicks = 0;
    uint8_t showGalacticEquator = 0;
    uint8_t showEcliptic = 0;
    uint8_t showEclipticTicks = 0;
    uint8_t showMeridian = 0;
    uint8_t showMeridianTicks = 0;
    uint8_t showCelestialPoles = 0;
    uint8_t showGalacticPoles = 0;
    uint8_t showEclipticPoles = 0;
    uint8_t showEquinoxMarkers = 0;
    uint8_t showSolsticeMarkers = 0;
    uint8_t showZenith = 0;
};

// The limit at a field of view (radians) for a limit kept at a 90-degree field: base + 3.96
// log10((pi/2) / (fov / scale)); -infinity when scale is not above 0. BaseMagLimitForFOV is the
// inverse.
float MagLimitForFOV(float base, double fov, float scale);
float BaseMagLimitForFOV(float limit, double fov, float scale);
