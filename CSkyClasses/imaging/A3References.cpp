// Reference objects: adding and filtering them, the Sun, Moon and planets, and catalogue stars.
#include "A3References.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "Calendars.h"
#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "CSkyObject.h"
#include "CStar.h"
#include "EngineStrings.h"
#include "LowPrecision.h"
#include "ObjectSearch.h"
#include "ObserverState.h"
#include "Photometry.h"
#include "Reductions.h"
#include "SkyConstants.h"
#include "SkyObjects.h"

namespace {

constexpr int kSolarSystemReferences = 7;
constexpr const char* kBodyNames[kSolarSystemReferences] = {"Sun",  "Mercury", "Venus", "Moon",
                                                            "Mars", "Jupiter", "Saturn"};
constexpr double kEarthFlattening = 0.0033528131778969143;
constexpr double kEarthRadiiPerAU = 23454.779920164812;
constexpr int kMaximumCatalogStars = 10000;
constexpr float kBrightTableLimit = 4.5f;

// The process-wide cache of the Sun, Moon and planets: J2000 RA, Dec, distance (AU) and visual
// magnitude, in the order of kBodyNames.
struct SolarSystemCache {
    double julianDate = -std::numeric_limits<double>::infinity();
    double ra[kSolarSystemReferences], dec[kSolarSystemReferences], distance[kSolarSystemReferences],
        magnitude[kSolarSystemReferences];
} gSolarSystem;

void EclipticToEquator(const Matrix3& obliquity, double lon, double lat, double radius, Vector3* out)
{
    SphericalToCartesian(out, lon, lat, radius);
    MatrixTransform(&obliquity, out);
}

void ComputeSolarSystem(const A3Image* image)
{
    const double jd = image->julianDate;
    const double tt = jd + DeltaT(0, jd) / 86400.0;
    Matrix3 obliquity;
    ObliquityRotation(&obliquity, -1, MeanObliquity(tt));
    double lon, lat, r;
    Vector3 earth;
    LowPrecisionEarth(tt, &lon, &lat, &r);
    EclipticToEquator(obliquity, lon, lat, r, &earth);

    void (*const planets[])(double, double*, double*, double*) = {
        LowPrecisionMercury, LowPrecisionVenus, LowPrecisionMars, LowPrecisionJupiter, LowPrecisionSaturn};
    const int planetSlots[] = {1, 2, 4, 5, 6};
    Vector3 helio[kSolarSystemReferences] = {}, geo[kSolarSystemReferences];
    geo[0] = {-earth.x, -earth.y, -earth.z};
    for (int k = 0; k < 5; k++) {
        const int slot = planetSlots[k];
        planets[k](tt, &lon, &lat, &r);
        EclipticToEquator(obliquity, lon, lat, r, &helio[slot]);
        VectorSubtract(&helio[slot], &earth, &geo[slot]);
    }
    // The Moon, topocentric: the observer's place in Earth radii taken off its geocentric vector.
    LowPrecisionMoon(tt, &lon, &lat, &r);
    Vector3 moon, observer;
    EclipticToEquator(obliquity, lon, lat, r, &moon);
    GeodeticToCartesian(&observer.x, &observer.y, &observer.z, image->siderealTime, image->latitude, 0, 1,
                        kEarthFlattening);
    if (std::isfinite(observer.x) && std::isfinite(observer.y) && std::isfinite(observer.z))
        VectorSubtract(&moon, &observer, &moon);
    VectorScale(&moon, 1.0 / kEarthRadiiPerAU);
    geo[3] = moon;
    VectorAdd(&earth, &moon, &helio[3]);

    for (int k = 0; k < kSolarSystemReferences; k++) {
        Vector3 v = geo[k];
        MatrixTransformTransposed(&image->precessionMatrix, &v);
        double distance;
        CartesianToSpherical(&v, &gSolarSystem.ra[k], &gSolarSystem.dec[k], &distance);
        gSolarSystem.distance[k] = distance;
        const double sunDistance = VectorLength(&helio[k]);
        const double phase = k == 0 ? 0.0 : AngleBetween(&helio[k], &geo[k]);
        double magnitude = 0;
        switch (k) {
        case 0: magnitude = SunMagnitude(distance); break;
        case 1: magnitude = MercuryMagnitude(sunDistance, distance, phase); break;
        case 2: magnitude = VenusMagnitude(sunDistance, distance, phase); break;
        case 3: magnitude = MoonMagnitude(sunDistance, distance, phase); break;
        case 4: magnitude = MarsMagnitude(sunDistance, distance, phase); break;
        case 5: magnitude = JupiterMagnitude(sunDistance, distance, phase); break;
        case 6: magnitude = SaturnMagnitude(sunDistance, distance, phase, SaturnRingTilt(&v, distance)); break;
        }
        gSolarSystem.magnitude[k] = magnitude;
    }
    gSolarSystem.julianDate = jd;
}

}  // namespace

int A3AddReference(A3Image* image, const A3Reference* reference, double altitudeFloor)
{
    A3Reference added = *reference;
    Vector3 v;
    SphericalToCartesian(&v, added.ra, added.dec, 1.0);
    added.vector[0] = v.x;
    added.vector[1] = v.y;
    added.vector[2] = v.z;
    if (std::isfinite(image->longitude) && std::isfinite(image->latitude) && std::isfinite(image->julianDate) &&
        std::isfinite(altitudeFloor)) {
        Vector3 h = v;
        MatrixTransform(&image->precessionMatrix, &h);
        MatrixTransform(&image->horizonMatrix, &h);
        double altitude;
        CartesianToSpherical(&h, nullptr, &altitude, nullptr);
        if (altitude < altitudeFloor) return -1;
    }
    if (std::isfinite(image->centerRA) && std::isfinite(image->centerDec) && image->scale > 0) {
        const double halfDiagonal = std::atan(image->scale * std::hypot(image->width, image->height) / 2.0);
        if (AngularSeparationLonLat(image->centerRA, image->centerDec, added.ra, added.dec) > halfDiagonal) return -2;
    }
    // Matched objects point into the array: keep their matches across a move.
    std::vector<int> matched(size_t(image->objectCount), -1);
    for (int k = 0; k < image->objectCount; k++)
        if (image->objects[k].reference) matched[k] = int(image->objects[k].reference - image->references);
    auto* grown = static_cast<A3Reference*>(
        std::realloc(image->references, sizeof(A3Reference) * (size_t(image->referenceCount) + 1)));
    if (!grown) return 0;
    image->references = grown;
    for (int k = 0; k < image->objectCount; k++)
        if (matched[k] >= 0) image->objects[k].reference = grown + matched[k];
    image->references[image->referenceCount++] = added;
    return image->referenceCount;
}

void A3ClearReferences(A3Image* image)
{
    for (int k = 0; k < image->objectCount; k++) {
        image->objects[k].reference = nullptr;
        image->objects[k].matchError = 0;
    }
    std::free(image->references);
    image->references = nullptr;
    image->referenceCount = 0;
}

int A3AddSolarSystemReferences(A3Image* image, double dateTolerance, double altitudeFloor)
{
    if (!std::isfinite(image->julianDate)) return image->referenceCount;
    if (!(std::fabs(image->julianDate - gSolarSystem.julianDate) <= dateTolerance)) ComputeSolarSystem(image);
    for (int k = 0; k < kSolarSystemReferences; k++) {
        A3Reference body = {};
        body.ra = gSolarSystem.ra[k];
        body.dec = gSolarSystem.dec[k];
        body.magnitude = float(gSolarSystem.magnitude[k]);
        SafeStrCopy(body.name, kBodyNames[k], sizeof body.name);
        A3AddReference(image, &body, altitudeFloor);
    }
    return image->referenceCount;
}

namespace {

// The database's stars down to the limit, within the frame's circle when the centre and scale
// are known (with a degree to spare for the difference between the equators of J2000 and of the
// chart's date, in which the search window is given).
int AddDatabaseStars(CSkyMechanics* chart, A3Image* image, float altitudeFloor, float magnitudeLimit)
{
    CSkyDatabase* database = chart ? chart->database() : nullptr;
    if (!database) return 0;
    SearchQuery query;
    query.typeMin = 1;
    query.typeMax = 6;
    query.magnitudeMin = -20.0f;
    query.magnitudeMax = magnitudeLimit;
    query.altitudeMin = altitudeFloor;
    query.altitudeMax = float(kHalfPi);
    if (std::isfinite(image->centerRA) && std::isfinite(image->centerDec) && image->scale > 0) {
        const double radius = std::atan(image->scale * std::hypot(image->width, image->height) / 2.0) + kDegToRad;
        const double decLow = image->centerDec - radius, decHigh = image->centerDec + radius;
        query.decMin = float(std::fmax(decLow, -kHalfPi));
        query.decMax = float(std::fmin(decHigh, kHalfPi));
        const double widest = std::fmax(std::fabs(decLow), std::fabs(decHigh));
        if (widest < kHalfPi) {
            const double halfWidth = std::asin(std::fmin(1.0, std::sin(radius) / std::cos(widest)));
            const double raLow = image->centerRA - halfWidth, raHigh = image->centerRA + halfWidth;
            if (raLow >= 0 && raHigh < kTwoPi) {
                query.raMin = float(raLow);
                query.raMax = float(raHigh);
            }
        }
    }
    // A search that fills the whole list has left stars out, not necessarily the faintest: the
    // limit comes down a magnitude at a time until the list holds every star to it.
    const ObserverState observer(*chart);
    std::vector<SkyObjectID> ids = SearchAllCatalogFiles(*database, query, observer, kMaximumCatalogStars);
    while (int(ids.size()) >= kMaximumCatalogStars && query.magnitudeMax > 0) {
        query.magnitudeMax -= 1.0f;
        ids = SearchAllCatalogFiles(*database, query, observer, kMaximumCatalogStars);
    }
    const int found = static_cast<int>(ids.size());
    int offered = 0;
    for (int k = 0; k < found; k++) {
        bool resident = true;
        CSkyObject* object = database->getSkyObject(&ids[k], &resident);
        if (!object) continue;
        double p[3];
        A3Reference reference = {};
        reference.magnitude = object->getMagnitude();
        if (CStar* star = AsStar(object)) {
            star->getCatalogPosition(p);
            // A star's catalogue magnitude: the object's own is not set for every star loaded
            // outside the chart, and an infinite one would sort it behind the faintest.
            if (std::isfinite(star->getStarMagnitude())) reference.magnitude = star->getStarMagnitude();
        } else {
            object->getPosition(p);
        }
        CartesianToSphericalOut(&reference.ra, &reference.dec, nullptr, p[0], p[1], p[2]);
        if (!resident) delete object;
        A3AddReference(image, &reference, altitudeFloor);
        offered++;
    }
    return offered;
}

}  // namespace

int SkyImageAddCatalogReferences(CSkyMechanics* chart, A3Image* image, float altitudeFloor, float magnitudeLimit)
{
    if (magnitudeLimit > kBrightTableLimit) return AddDatabaseStars(chart, image, altitudeFloor, magnitudeLimit);
    int offered = 0;
    for (int k = 0; k < kA3BrightStarCount; k++) {
        const A3BrightStar& row = kA3BrightStars[k];
        if (row.magnitude > magnitudeLimit) continue;
        A3Reference star = {};
        star.ra = row.ra * kPiFull / 12.0;
        star.dec = row.dec * kPiFull / 180.0;
        star.magnitude = row.magnitude;
        SafeStrCopy(star.name, row.designation, sizeof star.name);
        A3AddReference(image, &star, altitudeFloor);
        offered++;
    }
    return offered;
}

int SkyImageCompareReferences(const void* a, const void* b)
{
    const float p = static_cast<const A3Reference*>(a)->magnitude, q = static_cast<const A3Reference*>(b)->magnitude;
    return p < q ? -1 : p > q ? 1 : 0;
}
