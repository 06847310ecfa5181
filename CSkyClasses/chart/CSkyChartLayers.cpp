// The layer keys of settings documents (planets, stars, deep sky, Milky Way, constellations,
// grids and reference marks) in the order they are written, and the magnitude limits that
// follow the field of view.
#include <algorithm>
#include <cmath>

#include "CSettings.h"
#include "CSkyChart.h"

namespace {

// Carries the chart's layer settings to and from a settings document through one table,
// kLayerKeys, so that writing and reading share the same key names and order. Each row gives a
// key, a form and, for the plain forms, the field behind it; writeLayerKeys and readLayerKeys walk
// the rows and switch on the form. The star and deep-sky magnitude limits rest on a base, the
// limit at a 90-degree field, from which the getters work out the limit at the present field. The
// setters work back to that base from the present field, so the display field must be in place
// before a document is read.
constexpr double kNinetyDegrees = 1.5707963267945;

// A new form needs a case in both switches, the writer's and the reader's. Neither switch has a
// default label, so a form without a case is passed over at run time.
enum class KeyForm {
    kFlag,  // byte field, any non-zero value reads as 1
    kInt,  // 32-bit field
    kReal,  // float field written as a double
    kColor,  // three floats
    kPhasesFlag,  // float field kept as 1.0 or 0.0
    kPlanetLimit,  // through the planet limit getter and setter
    kGRSOverride,  // the mechanics' Great Red Spot longitude: written, never read
    kColorIntensity,  // 0..1 field, 0..255 in the document
    kStarScale,  // a new value asks for the star texture to be rebuilt
    kStarLimit,  // through the star limit getter and setter (limit at the current field)
    kDeepSkyLimit,  // likewise for deep sky
    kGalaxies,  // one key for the three galaxy classes
    kGridSystem,  // one key for the four grid-system flags
};

// At most one of the member pointers is set, and it has to be the one the form's case
// dereferences; going through a null member pointer is undefined. The builders below keep form and
// pointer in step, so rows are made with them and not by hand.
struct LayerKey {
    const char* name;
    KeyForm form;
    // Integer and flag defaults are held as doubles too and cast back to int on reading. The
    // writer does not look at this value.
    double readDefault = 0;
    uint8_t ChartLayerKeys::*flag = nullptr;
    int32_t ChartLayerKeys::*integer = nullptr;
    float ChartLayerKeys::*real = nullptr;
    float (ChartLayerKeys::*color)[3] = nullptr;
};

using K = ChartLayerKeys;
using F = KeyForm;

constexpr LayerKey Flag(const char* name, uint8_t K::*field, int readDefault)
{
    return {.name = name, .form = F::kFlag, .readDefault = double(readDefault), .flag = field};
}
constexpr LayerKey Int(const char* name, int32_t K::*field, int readDefault)
{
    return {.name = name, .form = F::kInt, .readDefault = double(readDefault), .integer = field};
}
constexpr LayerKey Real(const char* name, float K::*field, double readDefault)
{
    return {.name = name, .form = F::kReal, .readDefault = readDefault, .real = field};
}
// The single default serves all three components, so a colour missing from the document reads as
// 1, 1, 1, which is white.
constexpr LayerKey Color(const char* name, float (K::*field)[3])
{
    return {.name = name, .form = F::kColor, .readDefault = 1.0, .color = field};
}
// Leaves every member pointer null: the form's own case in the two switches has to name the fields
// it works on.
constexpr LayerKey Special(const char* name, KeyForm form, double readDefault)
{
    return {.name = name, .form = form, .readDefault = readDefault};
}

// The row order is the order of the keys in a written document. A name is used both to write and
// to look up its key, so renaming one makes the reader miss the value in documents written before
// and take the row's default.
const LayerKey kLayerKeys[] = {
    Flag("ShowPlanets", &K::showPlanets, 1),
    Flag("ShowPlanetGrids", &K::showPlanetGrids, 0),
    Flag("ShowPlanetAxes", &K::showPlanetAxes, 0),
    Flag("ShowPlanetNames", &K::showPlanetNames, 1),
    Special("ShowPlanetPhases", F::kPhasesFlag, 1),
    Flag("ShowPlanetSurfaces", &K::showPlanetSurfaces, 1),
    Flag("ShowPlanetSurfaceFeatures", &K::showPlanetSurfaceFeatures, 0),
    Flag("ShowPlanetSphere3D", &K::showPlanetSphere3D, 1),
    Flag("ShowPlanetSurfaceOverlays", &K::showPlanetSurfaceOverlays, 0),
    Flag("ShowPlanetAtmospheres", &K::showPlanetAtmospheres, 1),
    Flag("ShowMinorMoons", &K::showMinorMoons, 0),
    Flag("ShowEarthMoonShadowCircles", &K::showEarthMoonShadowCircles, 0),
    Flag("ShowAsteroids", &K::showAsteroids, 0),
    Flag("ShowComets", &K::showComets, 0),
    Flag("ShowSatellites", &K::showSatellites, 0),
    Flag("ShowMinorPlanetNames", &K::showMinorPlanetNames, 0),
    Flag("ShowPlanetOrbits", &K::showPlanetOrbits, 0),
    Flag("ShowMoonOrbits", &K::showMoonOrbits, 0),
    Flag("ShowSelectedObjectPath", &K::showSelectedObjectPath, 0),
    Flag("ShowSelectedObjectOrbit", &K::showSelectedObjectOrbit, 0),
    Flag("ShowOrbitPeriNodeMarkers", &K::showOrbitPeriNodeMarkers, 0),
    Special("PlanetMagLimitKey", F::kPlanetLimit, 20),
    Real("PlanetMagnification", &K::planetMagnification, 1),
    Real("MoonMagnification", &K::moonMagnification, 1),
    Special("JupiterGRSLongitudeOverride", F::kGRSOverride, 0),
    Int("MarsStyle", &K::marsStyle, 0),
    Color("PlanetNameRGB", &K::planetNameRGB),

    Flag("ShowStars", &K::showStars, 1),
    Flag("ShowStarNames", &K::showStarNames, 1),
    Flag("ShowStarProperNames", &K::showStarProperNames, 1),
    Flag("ShowStarBayerLetters", &K::showStarBayerLetters, 1),
    Special("StarColorIntensity", F::kColorIntensity, 192),
    Special("StarScale", F::kStarScale, 0.5),
    Real("StarNameDensity", &K::starNameDensity, 0.1),
    Special("StarMagLimit", F::kStarLimit, 5.6),
    Real("StarMagLimitMaximum", &K::starMagLimitMaximum, INFINITY),
    Flag("ShowDoubleStars", &K::showDoubleStars, 0),
    Color("StarNameRGB", &K::starNameRGB),

    Flag("ShowDeepSkyObjects", &K::showDeepSkyObjects, 1),
    Flag("ShowDeepSkyImages", &K::showDeepSkyImages, 1),
    Flag("ShowMessierOnly", &K::showMessierOnly, 0),
    Flag("ShowDeepSkyAtWideFOV", &K::showDeepSkyAtWideFOV, 0),
    Special("DeepSkyMagLimit", F::kDeepSkyLimit, 9),
    Real("DeepSkyMagLimitMaximum", &K::deepSkyMagLimitMaximum, INFINITY),
    Flag("ShowDeepSkyNames", &K::showDeepSkyNames, 0),
    Flag("ShowDeepSkyProperNames", &K::showDeepSkyProperNames, 1),
    Real("DeepSkyNameDensity", &K::deepSkyNameDensity, 0.5),
    Real("DeepSkyIntensity", &K::deepSkyIntensity, 0.5),
    Flag("ShowOpenClusters", &K::showOpenClusters, 1),
    Flag("ShowGlobularClusters", &K::showGlobularClusters, 1),
    Flag("ShowBrightNebulae", &K::showBrightNebulae, 1),
    Flag("ShowDarkNebulae", &K::showDarkNebulae, 0),
    Flag("ShowPlanetaryNebulae", &K::showPlanetaryNebulae, 1),
    Special("ShowGalaxies", F::kGalaxies, 1),
    Flag("ShowGalaxyClusters", &K::showGalaxyClusters, 1),
    Color("DeepSkyNameRGB", &K::deepSkyNameRGB),
    Flag("ShowUserImages", &K::showUserImages, 0),

    Flag("ShowMilkyWay", &K::showMilkyWay, 1),
    Int("MilkyWayStyle", &K::milkyWayStyle, 3),
    Real("MilkyWayIntensity", &K::milkyWayIntensity, 0.5),
    Flag("MilkyWayFades", &K::milkyWayFades, 1),
    Flag("MilkyWayParticleGalaxy", &K::milkyWayParticleGalaxy, 1),

    Flag("ShowConstellations", &K::showConstellations, 1),
    Flag("ShowConstellationsTraditional", &K::showConstellationsTraditional, 1),
    Flag("ShowConstellationsModern", &K::showConstellationsModern, 0),
    Flag("ShowConstellationsMythical", &K::showConstellationsMythical, 0),
    Flag("ShowConstellationsBoundary", &K::showConstellationsBoundary, 0),
    Flag("ShowConstellationNames", &K::showConstellationNames, 0),
    Flag("ShowConstellationAbbreviations", &K::showConstellationAbbreviations, 0),
    Flag("SelectConstellations", &K::selectConstellations, 0),
    Real("ConstellationIntensity", &K::constellationIntensity, 0.5),
    Flag("ZodiacConstellationsOnly", &K::zodiacConstellationsOnly, 0),
    Flag("ShowAsterisms", &K::showAsterisms, 0),
    Flag("ShowAsterismNames", &K::showAsterismNames, 0),

    Flag("ShowGrid", &K::showGrid, 0),
    Special("GridCoordSystem", F::kGridSystem, 1),
    Flag("ShowCelestialEquator", &K::showCelestialEquator, 0),
    Flag("ShowCelestialEquatorTicks", &K::showCelestialEquatorTicks, 0),
    Flag("ShowGalacticEquator", &K::showGalacticEquator, 0),
    Flag("ShowEcliptic", &K::showEcliptic, 0),
    Flag("ShowEclipticTicks", &K::showEclipticTicks, 0),
    Flag("ShowMeridian", &K::showMeridian, 0),
    Flag("ShowMeridianTicks", &K::showMeridianTicks, 0),
    Flag("ShowCelestialPoles", &K::showCelestialPoles, 0),
    Flag("ShowGalacticPoles", &K::showGalacticPoles, 0),
    Flag("ShowEclipticPoles", &K::showEclipticPoles, 0),
    Flag("ShowEquinoxMarkers", &K::showEquinoxMarkers, 0),
    Flag("ShowSolsticeMarkers", &K::showSolsticeMarkers, 0),
    Flag("ShowZenith", &K::showZenith, 1),
};

// The grid-system flags in the order the writer tests them, with the code each writes.
struct GridSystem {
    uint8_t K::*flag;
    int code;
};
// The order decides which system is written when several flags are set: with ecliptic and horizon
// both on, only the ecliptic code goes out, and reading it back leaves only the ecliptic flag on.
constexpr GridSystem kGridSystems[] = {
    {&K::gridEquatorial, kCoordEquatorial},
    {&K::gridEcliptic, kCoordEcliptic},
    {&K::gridGalactic, kCoordGalactic},
    {&K::gridHorizon, kCoordHorizon},
};

}  // namespace

// The limit rises by 3.96 magnitudes for each tenfold narrowing of the field and equals the base
// at 90 degrees. With a base of 1.64, a 9-degree field gives log10(10) = 1 and so a limit of 5.6.
// A scale of 2 acts like half the field and adds about 1.19.
float MagLimitForFOV(float base, double fov, float scale)
{
    // Written as a negated comparison so that a NaN scale is caught along with zero and negative
    // ones. The result is a limit that no finite magnitude is below.
    if (!(scale > 0)) return -INFINITY;
    return static_cast<float>(base + 3.96 * log10(kNinetyDegrees / (fov / scale)));
}

// The inverse of MagLimitForFOV for the same field and scale: a limit of 5.6 at 9 degrees gives
// back the base 1.64. The two must keep the same factor and reference angle, or setting a limit
// and getting it again would no longer agree.
float BaseMagLimitForFOV(float limit, double fov, float scale)
{
    if (!(scale > 0)) return -INFINITY;
    return static_cast<float>(limit - 3.96 * log10(kNinetyDegrees / (fov / scale)));
}

float CSkyChart::getStarMagLimit()
{
    // Worked out afresh on each call because the field may have changed since the last one. The
    // starMagLimit field is only the result of the latest get or set, so code that needs the limit
    // at the present field has to come through here.
    layers_.starMagLimit = MagLimitForFOV(layers_.starMagLimitBase, getDisplayFOV(), 1);
    return layers_.starMagLimit;
}

// Fixes the limit at the present field, and other fields follow from it. Setting 5.6 at 90 degrees
// stores a base of 5.6, while the same call at 9 degrees stores 1.64, which is then the limit when
// zoomed out to 90.
void CSkyChart::setStarMagLimit(float limit)
{
    layers_.starMagLimitBase = BaseMagLimitForFOV(limit, getDisplayFOV(), 1);
    layers_.starMagLimit = limit;
}

float CSkyChart::getDeepSkyMagLimit()
{
    layers_.deepSkyMagLimit = MagLimitForFOV(layers_.deepSkyMagLimitBase, getDisplayFOV(), 1);
    return layers_.deepSkyMagLimit;
}

// Works as setStarMagLimit does, with a base of its own, so the star and deep-sky limits move by
// the same amount on zooming but are set independently.
void CSkyChart::setDeepSkyMagLimit(float limit)
{
    layers_.deepSkyMagLimitBase = BaseMagLimitForFOV(limit, getDisplayFOV(), 1);
    layers_.deepSkyMagLimit = limit;
}

// The planet limit does not depend on the field: planetMagLimitKey is the value that counts, and
// planetMagLimit is brought back to it on each call.
float CSkyChart::getPlanetMagLimit()
{
    layers_.planetMagLimit = layers_.planetMagLimitKey;
    return layers_.planetMagLimitKey;
}

void CSkyChart::setPlanetMagLimit(float limit) { layers_.planetMagLimitKey = layers_.planetMagLimit = limit; }

// Appends the keys in table order. It is not free of side effects, since the magnitude getters it
// calls refresh the limits stored in the layer settings.
void CSkyChart::writeLayerKeys(CSettings* list)
{
    using S = CSettings;
    ChartLayerKeys& k = layers_;
    for (const LayerKey& key : kLayerKeys) {
        switch (key.form) {
        // The byte goes out as it is, so a flag holding 2 is written as 2 and comes back as 1.
        case F::kFlag: S::appendInt(list, key.name, k.*key.flag); break;
        case F::kInt: S::appendInt(list, key.name, k.*key.integer); break;
        case F::kReal: S::appendDouble(list, key.name, k.*key.real); break;
        case F::kColor: {
            const float* rgb = k.*key.color;
            S::appendVector(list, key.name, rgb[0], rgb[1], rgb[2]);
            break;
        }
        case F::kPhasesFlag: S::appendInt(list, key.name, k.showPlanetPhases != 0.0f); break;
        case F::kPlanetLimit: S::appendDouble(list, key.name, getPlanetMagLimit()); break;
        case F::kGRSOverride: S::appendDouble(list, key.name, jupiterGRSLongitudeOverride()); break;
        case F::kColorIntensity:
            // The cast drops the fraction, so 0.5 becomes 127.5 and is written as 127, which reads
            // back as about 0.498. Intensities above 1 are held at 255; there is no lower bound
            // here.
            S::appendInt(list, key.name, static_cast<int>(std::min(k.starColorIntensity * 255.0f, 255.0f)));
            break;
        case F::kStarScale: S::appendDouble(list, key.name, k.starScale); break;
        // The document gets the limit at the present field, not the base. Reading it at another
        // field therefore keeps the number but gives a different base.
        case F::kStarLimit: S::appendDouble(list, key.name, getStarMagLimit()); break;
        case F::kDeepSkyLimit: S::appendDouble(list, key.name, getDeepSkyMagLimit()); break;
        // The spiral flag speaks for all three classes. Where the elliptical or other flag differs
        // from it, the difference is not kept in the document.
        case F::kGalaxies: S::appendInt(list, key.name, k.showSpiralGalaxies); break;
        case F::kGridSystem:
            // Stops at the first flag that is set, so at most one key is written. With none set
            // the key is left out.
            for (const GridSystem& grid : kGridSystems)
                if (k.*grid.flag) {
                    S::appendInt(list, key.name, grid.code);
                    // Leaves only the loop over the grid systems; the break after it ends the
                    // case.
                    break;
                }
            break;
        }
    }
}

// Goes through the whole table and not through the keys present, handing each lookup the row's
// default. Reading a document thus replaces the settings it covers and does not merge into them.
void CSkyChart::readLayerKeys(const CSettings* list)
{
    using S = CSettings;
    ChartLayerKeys& k = layers_;
    for (const LayerKey& key : kLayerKeys) {
        const int intDefault = static_cast<int>(key.readDefault);
        auto real = [&] { return static_cast<float>(S::getDouble(list, key.name, 0, key.readDefault)); };
        switch (key.form) {
        case F::kFlag: k.*key.flag = S::getInt(list, key.name, 0, intDefault) != 0; break;
        case F::kInt: k.*key.integer = S::getInt(list, key.name, 0, intDefault); break;
        case F::kReal: k.*key.real = real(); break;
        case F::kColor: {
            const float d = static_cast<float>(key.readDefault);
            const float* rgb = S::getVector(list, key.name, 0, d, d, d);
            // The components are copied into the chart's own array, so the layer settings do not
            // hold on to the pointer that getVector returned.
            std::copy(rgb, rgb + 3, k.*key.color);
            break;
        }
        case F::kPhasesFlag: k.showPlanetPhases = S::getInt(list, key.name, 0, intDefault) != 0 ? 1.0f : 0.0f; break;
        case F::kPlanetLimit: setPlanetMagLimit(real()); break;
        // Having a case that does nothing keeps the row in the table for the writer while the
        // reader leaves the mechanics' value alone.
        case F::kGRSOverride: break;
        // No clamping on the way in: the default 192 gives about 0.753, and a number above 255
        // gives an intensity above 1.
        case F::kColorIntensity: k.starColorIntensity = S::getInt(list, key.name, 0, intDefault) / 255.0f; break;
        case F::kStarScale: {
            const float scale = real();
            // The texture is marked for rebuilding only on a real change, so reading a document
            // with the same scale again costs nothing. The mark is only set here, not cleared, so
            // one still pending from before survives.
            if (scale != k.starScale) {
                k.starScale = scale;
                k.starTextureDirty = 1;
            }
            break;
        }
        // Goes through the setter so that the base is derived as well. Storing only starMagLimit
        // would be undone by the next getStarMagLimit, which computes it from the base.
        case F::kStarLimit: setStarMagLimit(real()); break;
        case F::kDeepSkyLimit: setDeepSkyMagLimit(real()); break;
        case F::kGalaxies:
            k.showSpiralGalaxies = k.showEllipticalGalaxies = k.showOtherGalaxies =
                S::getInt(list, key.name, 0, intDefault) != 0;
            break;
        case F::kGridSystem: {
            const int code = S::getInt(list, key.name, 0, intDefault);
            // Sets each of the four flags, on or off, so at most the matching system stays on. A
            // code not in kGridSystems turns all four off.
            for (const GridSystem& grid : kGridSystems) k.*grid.flag = grid.code == code;
            break;
        }
        }
    }
}
