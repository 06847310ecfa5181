// The document's keys in the order they are written, each bound to its field, and the magnitude
// limits that follow the field of view. A missing key reads as the field's value in a
// default-made document, so the defaults are written once, in ChartDocument.h.
#include "ChartDocument.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CSettings.h"
#include "CSkyCoordinates.h"
#include "EngineStrings.h"
#include "SkyConstants.h"

namespace {

// Degrees in documents, radians in the engine.

using Keys = ChartDocument::Keys;

// Reads and writes a chart document's settings from one table, and converts magnitude limits
// between the current field of view and a stored base. Each row of the table names a key, its
// group and a form; writeKeys() and readKeys() walk the rows in order, skip other groups and
// switch on the form, so a new key of a plain form needs only a new row. Forms that need more than
// a copy convert units or go through the document's getters and setters. Row order matters on
// reading, because the sides of the H-R rectangle depend on a flag read earlier in the same pass.
enum class KeyForm {
    kFlag,  // bool field; any non-zero value reads as true
    kInt,  // 32-bit field
    kReal,  // float field written as a double
    kColor,  // three floats
    kAngle,  // double field in radians, degrees in the document
    kText,  // the horizon panorama's name
    kPhasesFlag,  // float field kept as 1.0 or 0.0
    kPlanetLimit,  // through the planet limit getter and setter
    kGRSOverride,  // the mechanics' Great Red Spot longitude: written, never read
    kColorIntensity,  // 0..1 field, 0..255 in the document
    kStarLimit,  // through the star limit getter and setter (limit at the current field)
    kDeepSkyLimit,  // likewise for deep sky
    kGalaxies,  // one key for the three galaxy classes
    kGridSystem,  // one key for the four grid-system flags
    kHRRect,  // one side of the H-R rectangle in the form the flag before it names
};

using D = ChartDocument;
using F = KeyForm;

// One row of the table. Only the member pointer that matches the form is set and the rest stay
// null, so the form decides which one may be dereferenced. Forms with no pointer at all are
// handled by name in the two switches.
struct DocumentKey {
    Keys group;
    const char* name;
    KeyForm form;
    bool D::*flag = nullptr;
    int32_t D::*integer = nullptr;
    float D::*real = nullptr;
    float (D::*color)[3] = nullptr;
    double D::*angle = nullptr;
    int side = 0;  // kHRRect: 0 left, 1 top, 2 width, 3 height
};

// This helper and the three after it set the form together with its matching pointer, so that a
// row cannot pair a form with a field of another type.
constexpr DocumentKey Flag(Keys group, const char* name, bool D::*field)
{
    return {.group = group, .name = name, .form = F::kFlag, .flag = field};
}
constexpr DocumentKey Int(Keys group, const char* name, int32_t D::*field)
{
    return {.group = group, .name = name, .form = F::kInt, .integer = field};
}
constexpr DocumentKey Real(Keys group, const char* name, float D::*field)
{
    return {.group = group, .name = name, .form = F::kReal, .real = field};
}
constexpr DocumentKey Color(Keys group, const char* name, float (D::*field)[3])
{
    return {.group = group, .name = name, .form = F::kColor, .color = field};
}
// For forms whose case in the switches names its fields directly; no member pointer is set.
constexpr DocumentKey Special(Keys group, const char* name, KeyForm form) { return {group, name, form}; }
// The side is the index into the four-float rectangle, as setHRDiagramRect() fills it: left, top,
// width, height.
constexpr DocumentKey RectSide(const char* name, int side)
{
    return {.group = Keys::kHRDiagram, .name = name, .form = F::kHRRect, .side = side};
}

// Short names for the group column of the table below.
constexpr Keys H = Keys::kHorizon;
constexpr Keys L = Keys::kLayers;
constexpr Keys O = Keys::kHighlights;
constexpr Keys R = Keys::kHRDiagram;

// HRDiagramUsesAbsoluteRect must stay ahead of the four HRDiagramRect rows: readKeys() uses the
// flag it has just read to choose which rectangle they fill. With the order reversed, the sides
// would go to the rectangle chosen by the document's previous flag.
const DocumentKey kDocumentKeys[] = {
    Flag(H, "ShowHorizon", &D::showHorizon),
    Int(H, "HorizonStyle", &D::horizonStyle),
    Flag(H, "ShowHorizonGlow", &D::showHorizonGlow),
    Flag(H, "ShowHorizonCardinalPoints", &D::showHorizonCardinalPoints),
    {.group = H, .name = "HorizonAltitude", .form = F::kAngle, .angle = &D::horizonAltitude},
    Special(H, "HorizonTexture", F::kText),
    Flag(H, "ShowDaylight", &D::showDaylight),
    Color(H, "DaylightSkyRGB", &D::daylightSkyRGB),

    Flag(L, "ShowPlanets", &D::showPlanets),
    Flag(L, "ShowPlanetGrids", &D::showPlanetGrids),
    Flag(L, "ShowPlanetAxes", &D::showPlanetAxes),
    Flag(L, "ShowPlanetNames", &D::showPlanetNames),
    Special(L, "ShowPlanetPhases", F::kPhasesFlag),
    Flag(L, "ShowPlanetSurfaces", &D::showPlanetSurfaces),
    Flag(L, "ShowPlanetSurfaceFeatures", &D::showPlanetSurfaceFeatures),
    Flag(L, "ShowPlanetSphere3D", &D::showPlanetSphere3D),
    Flag(L, "ShowPlanetSurfaceOverlays", &D::showPlanetSurfaceOverlays),
    Flag(L, "ShowPlanetAtmospheres", &D::showPlanetAtmospheres),
    Flag(L, "ShowMinorMoons", &D::showMinorMoons),
    Flag(L, "ShowEarthMoonShadowCircles", &D::showEarthMoonShadowCircles),
    Flag(L, "ShowAsteroids", &D::showAsteroids),
    Flag(L, "ShowComets", &D::showComets),
    Flag(L, "ShowSatellites", &D::showSatellites),
    Flag(L, "ShowMinorPlanetNames", &D::showMinorPlanetNames),
    Flag(L, "ShowPlanetOrbits", &D::showPlanetOrbits),
    Flag(L, "ShowMoonOrbits", &D::showMoonOrbits),
    Flag(L, "ShowSelectedObjectPath", &D::showSelectedObjectPath),
    Flag(L, "ShowSelectedObjectOrbit", &D::showSelectedObjectOrbit),
    Flag(L, "ShowOrbitPeriNodeMarkers", &D::showOrbitPeriNodeMarkers),
    Special(L, "PlanetMagLimitKey", F::kPlanetLimit),
    Real(L, "PlanetMagnification", &D::planetMagnification),
    Real(L, "MoonMagnification", &D::moonMagnification),
    Special(L, "JupiterGRSLongitudeOverride", F::kGRSOverride),
    Int(L, "MarsStyle", &D::marsStyle),
    Color(L, "PlanetNameRGB", &D::planetNameRGB),

    Flag(L, "ShowStars", &D::showStars),
    Flag(L, "ShowStarNames", &D::showStarNames),
    Flag(L, "ShowStarProperNames", &D::showStarProperNames),
    Flag(L, "ShowStarBayerLetters", &D::showStarBayerLetters),
    Special(L, "StarColorIntensity", F::kColorIntensity),
    Real(L, "StarScale", &D::starScale),
    Real(L, "StarNameDensity", &D::starNameDensity),
    Special(L, "StarMagLimit", F::kStarLimit),
    Real(L, "StarMagLimitMaximum", &D::starMagLimitMaximum),
    Flag(L, "ShowDoubleStars", &D::showDoubleStars),
    Color(L, "StarNameRGB", &D::starNameRGB),

    Flag(L, "ShowDeepSkyObjects", &D::showDeepSkyObjects),
    Flag(L, "ShowDeepSkyImages", &D::showDeepSkyImages),
    Flag(L, "ShowMessierOnly", &D::showMessierOnly),
    Flag(L, "ShowDeepSkyAtWideFOV", &D::showDeepSkyAtWideFOV),
    Special(L, "DeepSkyMagLimit", F::kDeepSkyLimit),
    Real(L, "DeepSkyMagLimitMaximum", &D::deepSkyMagLimitMaximum),
    Flag(L, "ShowDeepSkyNames", &D::showDeepSkyNames),
    Flag(L, "ShowDeepSkyProperNames", &D::showDeepSkyProperNames),
    Real(L, "DeepSkyNameDensity", &D::deepSkyNameDensity),
    Real(L, "DeepSkyIntensity", &D::deepSkyIntensity),
    Flag(L, "ShowOpenClusters", &D::showOpenClusters),
    Flag(L, "ShowGlobularClusters", &D::showGlobularClusters),
    Flag(L, "ShowBrightNebulae", &D::showBrightNebulae),
    Flag(L, "ShowDarkNebulae", &D::showDarkNebulae),
    Flag(L, "ShowPlanetaryNebulae", &D::showPlanetaryNebulae),
    Special(L, "ShowGalaxies", F::kGalaxies),
    Flag(L, "ShowGalaxyClusters", &D::showGalaxyClusters),
    Color(L, "DeepSkyNameRGB", &D::deepSkyNameRGB),
    Flag(L, "ShowUserImages", &D::showUserImages),

    Flag(L, "ShowMilkyWay", &D::showMilkyWay),
    Int(L, "MilkyWayStyle", &D::milkyWayStyle),
    Real(L, "MilkyWayIntensity", &D::milkyWayIntensity),
    Flag(L, "MilkyWayFades", &D::milkyWayFades),
    Flag(L, "MilkyWayParticleGalaxy", &D::milkyWayParticleGalaxy),

    Flag(L, "ShowConstellations", &D::showConstellations),
    Flag(L, "ShowConstellationsTraditional", &D::showConstellationsTraditional),
    Flag(L, "ShowConstellationsModern", &D::showConstellationsModern),
    Flag(L, "ShowConstellationsMythical", &D::showConstellationsMythical),
    Flag(L, "ShowConstellationsBoundary", &D::showConstellationsBoundary),
    Flag(L, "ShowConstellationNames", &D::showConstellationNames),
    Flag(L, "ShowConstellationAbbreviations", &D::showConstellationAbbreviations),
    Flag(L, "SelectConstellations", &D::selectConstellations),
    Real(L, "ConstellationIntensity", &D::constellationIntensity),
    Flag(L, "ZodiacConstellationsOnly", &D::zodiacConstellationsOnly),
    Flag(L, "ShowAsterisms", &D::showAsterisms),
    Flag(L, "ShowAsterismNames", &D::showAsterismNames),

    Flag(L, "ShowGrid", &D::showGrid),
    Special(L, "GridCoordSystem", F::kGridSystem),
    Flag(L, "ShowCelestialEquator", &D::showCelestialEquator),
    Flag(L, "ShowCelestialEquatorTicks", &D::showCelestialEquatorTicks),
    Flag(L, "ShowGalacticEquator", &D::showGalacticEquator),
    Flag(L, "ShowEcliptic", &D::showEcliptic),
    Flag(L, "ShowEclipticTicks", &D::showEclipticTicks),
    Flag(L, "ShowMeridian", &D::showMeridian),
    Flag(L, "ShowMeridianTicks", &D::showMeridianTicks),
    Flag(L, "ShowCelestialPoles", &D::showCelestialPoles),
    Flag(L, "ShowGalacticPoles", &D::showGalacticPoles),
    Flag(L, "ShowEclipticPoles", &D::showEclipticPoles),
    Flag(L, "ShowEquinoxMarkers", &D::showEquinoxMarkers),
    Flag(L, "ShowSolsticeMarkers", &D::showSolsticeMarkers),
    Flag(L, "ShowZenith", &D::showZenith),

    Flag(O, "ShowHighlightedObjectCircles", &D::showHighlightedObjectCircles),
    Flag(O, "ShowHighlightedObjectLabels", &D::showHighlightedObjectLabels),
    Flag(O, "ShowHighlightedObjectOrbits", &D::showHighlightedObjectOrbits),
    Flag(O, "ShowHighlightedObjectPaths", &D::showHighlightedObjectPaths),

    Flag(R, "ShowHRDiagram", &D::showHRDiagram),
    Flag(R, "HRDiagramUsesAbsoluteRect", &D::hrDiagramUsesAbsoluteRect),
    RectSide("HRDiagramRectLeft", 0),
    RectSide("HRDiagramRectTop", 1),
    RectSide("HRDiagramRectWidth", 2),
    RectSide("HRDiagramRectHeight", 3),
    Int(R, "HRDiagramPropertyX", &D::hrDiagramPropertyX),
    Int(R, "HRDiagramPropertyY", &D::hrDiagramPropertyY),
    Flag(R, "HRDiagramGridlines", &D::hrDiagramGridlines),
    Flag(R, "HRDiagramRegionLabels", &D::hrDiagramRegionLabels),
    Int(R, "HRDiagramLuminosityClass", &D::hrDiagramLuminosityClass),
    Flag(R, "UsePlanetShader", &D::usePlanetShader),
};

// The grid-system flags in the order the writer tests them, with the code each writes.
struct GridSystem {
    bool D::*flag;
    int code;
};
// The order decides the outcome when more than one flag is set: the writer stops at the first, so
// equatorial wins over ecliptic, galactic and horizon.
constexpr GridSystem kGridSystems[] = {
    {&D::gridEquatorial, kCoordEquatorial},
    {&D::gridEcliptic, kCoordEcliptic},
    {&D::gridGalactic, kCoordGalactic},
    {&D::gridHorizon, kCoordHorizon},
};

// The fields of a default-made document: the value of every key a document lacks.
const ChartDocument kDefaults;

}  // namespace

// The base is the limit at a field of kHalfPi radians with scale 1, where the logarithm is zero. A
// field ten times narrower adds 3.96 magnitudes, so a base of 6 becomes 9.96, and halving the
// field adds about 1.19. The scale divides the field, so a scale of 2 has the same effect as
// halving it.
float MagLimitForFOV(float base, double fov, float scale)
{
    // Written as a negated comparison so that NaN is caught along with zero and negative scales.
    // Minus infinity as a limit lets no finite magnitude through.
    if (!(scale > 0)) return -INFINITY;
    return static_cast<float>(base + 3.96 * log10(kHalfPi / (fov / scale)));
}

// The inverse of MagLimitForFOV() for a positive scale: a limit of 9.96 at a tenth of kHalfPi
// gives back a base of 6. Without a positive scale both return minus infinity, and the limit
// cannot be recovered.
float BaseMagLimitForFOV(float limit, double fov, float scale)
{
    if (!(scale > 0)) return -INFINITY;
    return static_cast<float>(limit - 3.96 * log10(kHalfPi / (fov / scale)));
}

// Not a plain getter: it derives the limit from the base for this field and also stores it in
// starMagLimit, so that field is only as current as the last call here or to the setter.
float ChartDocument::starMagLimitAt(double fov)
{
    starMagLimit = MagLimitForFOV(starMagLimitBase, fov, 1);
    return starMagLimit;
}

// Takes the limit wanted at the given field and stores the base that yields it, so
// starMagLimitAt() with the same field returns the same limit, up to rounding. At other fields the
// limit shifts with the zoom.
void ChartDocument::setStarMagLimit(float limit, double fov)
{
    starMagLimitBase = BaseMagLimitForFOV(limit, fov, 1);
    starMagLimit = limit;
}

// Works as starMagLimitAt() does, on the deep-sky pair of fields. The base is also what the
// deep-sky layer uses to work out its label limit.
float ChartDocument::deepSkyMagLimitAt(double fov)
{
    deepSkyMagLimit = MagLimitForFOV(deepSkyMagLimitBase, fov, 1);
    return deepSkyMagLimit;
}

// Both fields are set together, the base for later fields of view and the limit for this one.
void ChartDocument::setDeepSkyMagLimit(float limit, double fov)
{
    deepSkyMagLimitBase = BaseMagLimitForFOV(limit, fov, 1);
    deepSkyMagLimit = limit;
}

// The planet limit does not follow the field of view. The key's value is the source, and
// planetMagLimit is brought back in line with it on each call.
float ChartDocument::getPlanetMagLimit()
{
    planetMagLimit = planetMagLimitKey;
    return planetMagLimitKey;
}

void ChartDocument::setPlanetMagLimit(float limit) { planetMagLimitKey = planetMagLimit = limit; }

// Only the rectangle of the chosen form is overwritten; the other keeps its values and is there
// again when the flag is switched back.
void ChartDocument::setHRDiagramRect(bool absolute, float left, float top, float width, float height)
{
    hrDiagramUsesAbsoluteRect = absolute;
    float* rect = absolute ? hrRectAbsolute : hrRectRelative;
    rect[0] = left;
    rect[1] = top;
    rect[2] = width;
    rect[3] = height;
}

// Returns true only when the stored name changed. A null name is ignored, and the comparison
// covers the first kHorizonTextureSize - 1 characters, so names that differ only beyond that count
// as the same.
bool ChartDocument::setHorizonTexture(const char* name)
{
    if (!name || strncmp(name, horizonTexture, kHorizonTextureSize - 1) == 0) return false;
    SafeStrCopy(horizonTexture, name, sizeof horizonTexture);
    return true;
}

// Appends the keys of one group in table order. It is not const, because the magnitude getters it
// calls refresh the stored limits. The field of view matters only for the star and deep-sky
// limits.
void ChartDocument::writeKeys(CSettings* list, Keys group, double fov, float jupiterGRSLongitudeOverride)
{
    using S = CSettings;
    for (const DocumentKey& key : kDocumentKeys) {
        if (key.group != group) continue;
        switch (key.form) {
        case F::kFlag: S::appendInt(list, key.name, this->*key.flag); break;
        case F::kInt: S::appendInt(list, key.name, this->*key.integer); break;
        case F::kReal: S::appendDouble(list, key.name, this->*key.real); break;
        case F::kColor: {
            const float* rgb = this->*key.color;
            S::appendVector(list, key.name, rgb[0], rgb[1], rgb[2]);
            break;
        }
        case F::kAngle: S::appendDouble(list, key.name, this->*key.angle * kRadToDeg); break;
        case F::kText: S::appendString(list, key.name, horizonTexture); break;
        case F::kPhasesFlag: S::appendInt(list, key.name, showPlanetPhases != 0.0f); break;
        case F::kPlanetLimit: S::appendDouble(list, key.name, getPlanetMagLimit()); break;
        // The value belongs to the caller, not to the document, which has no field for it.
        case F::kGRSOverride: S::appendDouble(list, key.name, jupiterGRSLongitudeOverride); break;
        case F::kColorIntensity:
            // The cast drops the fraction, so 0.5 gives 127.5 and is written as 127, which reads
            // back as about 0.498. The cap holds intensities above 1 at 255.
            S::appendInt(list, key.name, static_cast<int>(std::min(starColorIntensity * 255.0f, 255.0f)));
            break;
        // The document stores the limit as seen at the current field, not the base, so it must be
        // read back with the same field of view to give the same base.
        case F::kStarLimit: S::appendDouble(list, key.name, starMagLimitAt(fov)); break;
        case F::kDeepSkyLimit: S::appendDouble(list, key.name, deepSkyMagLimitAt(fov)); break;
        // The spiral flag supplies the value for the single galaxy key; reading sets all three
        // galaxy flags from it.
        case F::kGalaxies: S::appendInt(list, key.name, showSpiralGalaxies); break;
        case F::kGridSystem:
            // Writes at most one key, for the first flag set. With no flag set the key is left
            // out, and reading then falls back to the default document's system.
            for (const GridSystem& grid : kGridSystems)
                if (this->*grid.flag) {
                    S::appendInt(list, key.name, grid.code);
                    break;
                }
            break;
        case F::kHRRect: S::appendDouble(list, key.name, hrDiagramRect(hrDiagramUsesAbsoluteRect)[key.side]); break;
        }
    }
}

// Assigns the fields of one group and leaves the other groups alone. Keys missing from the list
// reset their fields to defaults instead of keeping the present values, so this replaces a group's
// settings and does not merge into them.
void ChartDocument::readKeys(const CSettings* list, Keys group, double fov)
{
    using S = CSettings;
    for (const DocumentKey& key : kDocumentKeys) {
        if (key.group != group) continue;
        // Each form reads with the field's default, so that a missing key gives it.
        switch (key.form) {
        case F::kFlag: this->*key.flag = S::getInt(list, key.name, 0, kDefaults.*key.flag) != 0; break;
        case F::kInt: this->*key.integer = S::getInt(list, key.name, 0, kDefaults.*key.integer); break;
        case F::kReal:
            this->*key.real = static_cast<float>(S::getDouble(list, key.name, 0, kDefaults.*key.real));
            break;
        case F::kColor: {
            const float* d = kDefaults.*key.color;
            const float* rgb = S::getVector(list, key.name, 0, d[0], d[1], d[2]);
            std::copy(rgb, rgb + 3, this->*key.color);
            break;
        }
        case F::kAngle:
            // The key is looked up first because the default is already in radians; passed through
            // getDouble() as a fallback it would be multiplied by kDegToRad too. A stored 45
            // becomes about 0.785.
            this->*key.angle = S::getValue(list, key.name, 0) ? S::getDouble(list, key.name, 0, 0.0) * kDegToRad
                                                              : kDefaults.*key.angle;
            break;
        // The setter's result is not needed here: an unchanged name leaves the field as it was.
        case F::kText: setHorizonTexture(S::getString(list, key.name, 0, kDefaults.horizonTexture)); break;
        case F::kPhasesFlag:
            // The field is a float, but only 0 and 1 come out of reading, whatever non-zero number
            // the key holds.
            showPlanetPhases = S::getInt(list, key.name, 0, kDefaults.showPlanetPhases != 0.0f) != 0 ? 1.0f : 0.0f;
            break;
        case F::kPlanetLimit:
            // Going through the setter keeps planetMagLimit and planetMagLimitKey equal.
            setPlanetMagLimit(static_cast<float>(S::getDouble(list, key.name, 0, kDefaults.planetMagLimitKey)));
            break;
        case F::kGRSOverride: break;
        case F::kColorIntensity:
            // As with the angle, the default is already in the field's own 0..1 range and must not
            // be divided by 255. A stored 204 gives 0.8.
            starColorIntensity = S::getValue(list, key.name, 0) ? S::getInt(list, key.name, 0, 0) / 255.0f
                                                                : kDefaults.starColorIntensity;
            break;
        case F::kStarLimit:
            // The fallback is a limit at the field passed in, not a base, so a missing key gives
            // kDefaultStarMagLimit at that field whatever the zoom. The setter then derives the
            // base from it.
            setStarMagLimit(static_cast<float>(S::getDouble(list, key.name, 0, kDefaultStarMagLimit)), fov);
            break;
        case F::kDeepSkyLimit:
            // Converted in the same way as the star limit, with its own default.
            setDeepSkyMagLimit(static_cast<float>(S::getDouble(list, key.name, 0, kDefaultDeepSkyMagLimit)), fov);
            break;
        case F::kGalaxies:
            showSpiralGalaxies = showEllipticalGalaxies = showOtherGalaxies =
                S::getInt(list, key.name, 0, kDefaults.showSpiralGalaxies) != 0;
            break;
        case F::kGridSystem: {
            // Finds the default document's code by the same first-match rule as the writer; it
            // stays 0 if no default flag is set.
            int defaultCode = 0;
            for (const GridSystem& grid : kGridSystems)
                if (kDefaults.*grid.flag) {
                    defaultCode = grid.code;
                    break;
                }
            const int code = S::getInt(list, key.name, 0, defaultCode);
            // All the flags are assigned, so choosing one system clears the others, and a code
            // that matches none of them clears every flag.
            for (const GridSystem& grid : kGridSystems) this->*grid.flag = grid.code == code;
            break;
        }
        case F::kHRRect: {
            // The flag was read earlier in this pass, so it already holds the new document's
            // choice. When it is true, HRDiagramRectWidth goes to hrRectAbsolute[2], and the
            // default comes from the same form. The rectangle of the other form is not touched.
            float* rect = hrDiagramUsesAbsoluteRect ? hrRectAbsolute : hrRectRelative;
            const float* d = kDefaults.hrDiagramRect(hrDiagramUsesAbsoluteRect);
            rect[key.side] = static_cast<float>(S::getDouble(list, key.name, 0, d[key.side]));
            break;
        }
        }
    }
}

// Covers the four groups used in the table, with one field of view for both magnitude limits. No
// row depends on a row of another group, so the order of the groups does not affect the result.
void ChartDocument::readAllKeys(const CSettings* list, double fov)
{
    for (Keys group : {Keys::kHorizon, Keys::kLayers, Keys::kHighlights, Keys::kHRDiagram}) readKeys(list, group, fov);
}
