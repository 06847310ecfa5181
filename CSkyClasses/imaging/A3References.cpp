// Reference objects: adding and filtering them, the Sun, Moon and planets, and catalogue stars.
#include "A3References.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "A3Workspace.h"
#include "Calendars.h"
#include "CSkyDatabase.h"
#include "CSkyDataFile.h"
#include "CSkyDataRegion.h"
#include "CSkyMechanics.h"
#include "CSkyObject.h"
#include "CStar.h"
#include "EngineStrings.h"
#include "LowPrecision.h"
#include "Photometry.h"
#include "Reductions.h"
#include "SearchQuery.h"
#include "SkyConstants.h"
#include "SkyObjects.h"

namespace {

constexpr int kSolarSystemReferences = 7;
constexpr const char* kBodyNames[kSolarSystemReferences] = {"Sun",  "Mercury", "Venus", "Moon",
                                                            "Mars", "Jupiter", "Saturn"};
constexpr double kEarthFlattening = 0.0033528131778969143;
constexpr double kEarthRadiiPerAU = 23454.779920164812;
constexpr int kMaximumCatalogStars = 10000;
// The most catalogue stars a workspace keeps (some 32 MB; a walk that would pass it starts over).
constexpr size_t kMaximumCachedStars = size_t(1) << 20;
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
    // The array doubles (from 16), so that adding thousands of catalogue stars moves it a few times
    // rather than once per star, and is kept for the image's next frame.
    if (image->referenceCount >= image->referenceCapacity) {
        const int32_t room = std::max(16, 2 * image->referenceCapacity);
        // Matched objects point into the array: keep their matches across a move.
        std::vector<int> matched;
        for (int k = 0; k < image->objectCount; k++)
            if (image->objects[k].reference) {
                matched.resize(size_t(image->objectCount), -1);
                matched[size_t(k)] = int(image->objects[k].reference - image->references);
            }
        auto* grown = static_cast<A3Reference*>(std::realloc(image->references, sizeof(A3Reference) * size_t(room)));
        if (!grown) return 0;
        image->references = grown;
        image->referenceCapacity = room;
        for (size_t k = 0; k < matched.size(); k++)
            if (matched[k] >= 0) image->objects[k].reference = grown + matched[k];
    }
    image->references[image->referenceCount++] = added;
    return image->referenceCount;
}

void A3ClearReferences(A3Image* image)
{
    for (int k = 0; k < image->objectCount; k++) {
        image->objects[k].reference = nullptr;
        image->objects[k].matchError = 0;
    }
    image->referenceCount = 0;
}

void A3SortReferences(A3Image* image)
{
    if (image->referenceCount <= 1) return;
    std::vector<A3Reference>& scratch = A3ImageWorkspace(image).sortedReferences;
    scratch.resize(size_t(image->referenceCount));
    A3StableSort(image->references, size_t(image->referenceCount), scratch.data(),
                 [](const A3Reference* a, const A3Reference* b) { return SkyImageCompareReferences(a, b); });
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

// A walk of the star files for catalogue stars: regions too faint for the limit, or (with a
// centre) wholly outside the search circle as seen from the Sun, are passed over, and each star
// of the others is tested where it lies, on its catalogue position and magnitude. Stars that pass
// are collected until the list is full (then the walk stops taking any).
//
// The stars of each region the walk reads (every star, whatever its magnitude and place) are kept
// in the workspace, so that a later walk takes a region's stars from there, in the same order,
// rather than reading and decoding its records again: the references of the next frame cost
// neither the file nor an allocation.
struct StarWalk {
    SearchQuery query;  // the magnitude limit, for the regions
    Vector3 centre = {0, 0, 0};
    double radius = kPiFull;  // of the search circle; pi: the whole sky
    size_t room = 0;
    std::vector<A3Reference>& stars;  // the image's workspace's
    A3Workspace& cache;
    // The region being read, where its stars begin in the cache and how many of its objects came.
    const CSkyDataRegion* reading = nullptr;
    size_t readingFirst = 0;
    int readingObjects = 0;

    bool full() const { return stars.size() >= room; }

    // Takes a star that passes the magnitude limit and lies in the circle.
    void take(const Vector3& direction, float magnitude)
    {
        if (full() || !(magnitude <= query.magnitudeMax)) return;
        if (radius < kPiFull && AngularSeparation(&centre, &direction) > radius) return;
        A3Reference reference = {};
        reference.magnitude = magnitude;
        CartesianToSphericalOut(&reference.ra, &reference.dec, nullptr, direction.x, direction.y, direction.z);
        stars.push_back(reference);
    }

    // Keeps the stars of the region just read when every record of it came (a region that could not
    // be read is read again next time).
    void finishRegion()
    {
        if (!reading) return;
        if (readingObjects == reading->recordCount())
            cache.starRegions[reading] = {reading->identifier(), reading->recordCount(), readingFirst,
                                          cache.cachedStars.size() - readingFirst};
        else
            cache.cachedStars.resize(readingFirst);
        reading = nullptr;
    }

    // A region that passed the tests: its stars from the cache (false: nothing to read), or true
    // to read it and keep its stars.
    bool enter(const CSkyDataRegion* region)
    {
        const auto found = cache.starRegions.find(region);
        if (found != cache.starRegions.end() && found->second.identifier == region->identifier() &&
            found->second.records == region->recordCount()) {
            const A3CachedStar* first = cache.cachedStars.data() + found->second.first;
            for (const A3CachedStar* star = first; star < first + found->second.count && !full(); star++)
                take({star->direction[0], star->direction[1], star->direction[2]}, star->magnitude);
            return false;
        }
        if (cache.cachedStars.size() >= kMaximumCachedStars) {
            cache.starRegions.clear();
            cache.cachedStars.clear();
        }
        reading = region;
        readingFirst = cache.cachedStars.size();
        readingObjects = 0;
        return true;
    }
};

bool StarWalkTest(CSkyDataRegion* region, CSkyObject* object, void* context)
{
    auto* walk = static_cast<StarWalk*>(context);
    if (region) {
        walk->finishRegion();
        if (walk->full()) return false;
        if (!walk->query.regionMayMatch(region)) return false;
        if (region->identifier() == 0 || walk->radius >= kPiFull) return walk->enter(region);
        Vector3 centre;
        region->getCenter(centre);
        const double half = region->getDiagonal() / 2.0;
        const double distance = VectorNormalize(&centre);
        if (distance <= half) return walk->enter(region);  // the region surrounds the Sun
        return AngularSeparation(&walk->centre, &centre) < std::asin(half / distance) + walk->radius &&
               walk->enter(region);
    }
    if (walk->reading) walk->readingObjects++;
    CStar* star = AsStar(object);
    const int type = CSkyObject::getType(object);
    if (!star || type < 1 || type > 6) return false;
    // A star's catalogue magnitude: the object's own is not set for every star loaded outside the
    // chart.
    float magnitude = star->getStarMagnitude();
    if (!std::isfinite(magnitude)) magnitude = object->getMagnitude();
    double p[3];
    star->getCatalogPosition(p);
    Vector3 direction = {p[0], p[1], p[2]};
    if (!(VectorNormalize(&direction) > 0)) return false;
    if (walk->reading) walk->cache.cachedStars.push_back({{direction.x, direction.y, direction.z}, magnitude});
    walk->take(direction, magnitude);
    return false;  // collected here, not by the walk
}

// The database's stars down to the limit, within the frame's circle and a degree more when the
// centre and scale are known.
int AddDatabaseStars(CSkyMechanics* chart, A3Image* image, float altitudeFloor, float magnitudeLimit)
{
    CSkyDatabase* database = chart ? chart->database() : nullptr;
    if (!database) return 0;
    A3Workspace& workspace = A3ImageWorkspace(image);
    // Regions of another database are other regions.
    if (workspace.starDatabase != database) {
        workspace.starRegions.clear();
        workspace.cachedStars.clear();
        workspace.starDatabase = database;
    }
    StarWalk walk{.query = {}, .stars = workspace.stars, .cache = workspace};
    walk.room = kMaximumCatalogStars;
    walk.stars.reserve(1024);
    walk.query.magnitudeMax = magnitudeLimit;
    if (std::isfinite(image->centerRA) && std::isfinite(image->centerDec) && image->scale > 0) {
        walk.radius = std::atan(image->scale * std::hypot(image->width, image->height) / 2.0) + kDegToRad;
        SphericalToCartesian(&walk.centre, image->centerRA, image->centerDec, 1.0);
    }
    // A walk that fills the whole list has left stars out, not necessarily the faintest: the limit
    // comes down a magnitude at a time until the list holds every star to it.
    CIndexEntry* none[1];
    const auto lock = database->lockCatalogs();
    for (;;) {
        walk.stars.clear();
        for (int code : {kStarsFile, kTychoStarsFile})
            if (CSkyDataFile* file = database->getDataFile(code)) {
                file->scanRegions(nullptr, StarWalkTest, &walk, none, 1);
                walk.finishRegion();
            }
        if (!walk.full() || walk.query.magnitudeMax <= 0) break;
        walk.query.magnitudeMax -= 1.0f;
    }
    for (const A3Reference& reference : walk.stars) A3AddReference(image, &reference, altitudeFloor);
    return int(walk.stars.size());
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
