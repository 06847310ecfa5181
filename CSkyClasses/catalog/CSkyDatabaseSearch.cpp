// Object search over one catalogue file: the tests of a query (one object, a region before its
// records are read), the search through the indexes or a walk of the regions, and the database's
// own criteria.
#include "CSkyDatabase.h"

#include "Calendars.h"
#include "CatalogNumbers.h"
#include "CDeepSkyObject.h"
#include "CDoubleStar.h"
#include "Constellations.h"
#include "CPlanet.h"
#include "CSatellite.h"
#include "CSkyDataFile.h"
#include "CSkyRecordIdentities.h"
#include "CStar.h"
#include "EngineBridge.h"
#include "Photometry.h"
#include "Reductions.h"
#include "SkyConstants.h"
#include "SkyMath.h"
#include "SkyObjects.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr double kOneMinuteInDays = kDaysPerMinute;
// Numbers or names of an object beyond the first 16 are not compared.
constexpr int kMaxNamesCSkyDatabaseSearch = 16;
// A name search over a star file only reaches regions whose brightest star could be brighter
// than this: a name belongs to a star that can be seen.
constexpr double kNamedStarLimit = 7.0;

// A whole match takes precedence over a substring match, and without either flag the text must
// begin the name: "Sir" finds "Sirius". An empty text is a prefix of every name, so it accepts any
// object that has one.
bool NameMatches(const char* name, const char* text, bool caseSensitive, bool whole, bool substring)
{
    if (!name) return false;
    if (whole) return caseSensitive ? strcmp(name, text) == 0 : strcasecmp(name, text) == 0;
    if (substring) return caseSensitive ? strstr(name, text) != nullptr : strcasestr(name, text) != nullptr;
    size_t n = strlen(text);
    return caseSensitive ? strncmp(name, text, n) == 0 : strncasecmp(name, text, n) == 0;
}

// The apparent magnitude of a star of this absolute magnitude seen from this distance; nearer
// than the Sun's place it could be as bright as any.
double SeenFrom(double absolute, double parsecs)
{
    // The logarithm in the distance formula has no value at zero or below. Minus infinity is
    // brighter than any limit, so such a region is not cut for being too faint.
    return parsecs <= 0.0 ? -kInfinity : ApparentMagnitude(absolute, parsecs);
}

bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void CSkyDatabase::resetSearchFilter()
{
    // A fresh query brings back the default of each criterion, satellite categories included; only
    // the listing mode and the place on Earth are carried over.
    SearchQuery open;
    open.listAllMatches = searchQuery_.listAllMatches;
    open.longitude = searchQuery_.longitude;
    open.latitude = searchQuery_.latitude;
    searchQuery_ = open;
}

void CSkyDatabase::getSatelliteCategories(bool out[256])
{
    if (out) std::copy(searchQuery_.satelliteCategories.begin(), searchQuery_.satelliteCategories.end(), out);
}

void CSkyDatabase::setSatelliteCategories(const bool flags[256])
{
    // The caller must supply all 256 flags; a null pointer leaves the categories as they are.
    if (flags) std::copy(flags, flags + 256, searchQuery_.satelliteCategories.begin());
}

bool SearchQuery::satelliteCategory(int category) const
{
    // A number outside the array counts as not allowed, so callers may pass whatever an object
    // returns without checking it first.
    return category >= 0 && category < kSatelliteCategoryCount && satelliteCategories[category];
}

void SearchQuery::setSatelliteCategory(int category, bool allowed)
{
    if (category >= 0 && category < kSatelliteCategoryCount) satelliteCategories[category] = allowed;
}

void SearchQuery::selectSatelliteCategory(int category)
{
    // Allows this one category and clears the others. A number outside the range therefore clears
    // them all.
    for (int c = 0; c < kSatelliteCategoryCount; c++) satelliteCategories[c] = c == category;
}

// Tests what can be told from the object's identity: type, satellite category, numbers and names.
// Place, brightness and the other measured criteria are left to ObjectPassesFilter, which calls
// this first.
bool SearchQuery::matchesObject(CSkyObject* object) const
{
    if (!object) return false;
    const int type = CSkyObject::getType(object);
    if (type < typeMin || type > typeMax) return false;
    if (CSatellite* satellite = AsSatellite(object)) {
        // One allowed category among the satellite's slots is enough.
        bool allowed = false;
        for (int slot = 0; slot < CSatellite::kCategorySlots && !allowed; slot++)
            allowed = satelliteCategory(satellite->getCategory(slot));
        if (!allowed) return false;
    }

    int64_t numbers[kMaxNamesCSkyDatabaseSearch];
    // A list of numbers decides alone: once it is set, neither the single number nor the name is
    // looked at.
    if (!catalogNumberList.empty()) {
        const int n = GetObjectCatalogNumbers(object, numbers, kMaxNamesCSkyDatabaseSearch);
        for (int64_t pattern : catalogNumberList)
            for (int i = 0; i < n; i++)
                if (CatalogNumberMatches(pattern, numbers[i])) return true;
        return false;
    }
    // The single number and the name are alternatives. A matching number accepts the object at
    // once, and a miss rejects it only if there is no name left to try.
    if (catalogNumber != 0) {
        const int n = GetObjectCatalogNumbers(object, numbers, kMaxNamesCSkyDatabaseSearch);
        for (int i = 0; i < n; i++)
            if (CatalogNumberMatches(catalogNumber, numbers[i])) return true;
        if (!name) return false;
    }
    if (!name) return true;

    const char* names[kMaxNamesCSkyDatabaseSearch];
    const int n = GetObjectNames(object, names, kMaxNamesCSkyDatabaseSearch);
    for (int i = 0; i < n; i++) {
        // With localized names the text is compared with the translated name, which is why such a
        // search cannot go through the file's index.
        const char* text = localizedNames && names[i] ? LocalizeEngineString(names[i]) : names[i];
        if (NameMatches(text, name->c_str(), caseSensitive, wholeName, substring)) return true;
    }
    return false;
}

// False means that no record of the region can pass, so it need not be read. True promises
// nothing: its objects still have to be tested one by one.
bool SearchQuery::regionMayMatch(CSkyDataRegion* region) const
{
    // The region numbered 0 is let through before the limits on region numbers are applied.
    if (region->identifier() == 0) return true;
    const uint32_t id = region->identifier();
    if (id < static_cast<uint32_t>(regionMin) || id > static_cast<uint32_t>(regionMax)) return false;

    const float* lo = region->boxMin();
    const float* hi = region->boxMax();
    // Only a box with extent along all three axes is treated as a volume of space; a flat or empty
    // one is judged by its magnitude range alone.
    const bool solid = lo[0] < hi[0] && lo[1] < hi[1] && lo[2] < hi[2];
    if (!solid) {
        // Apparent magnitudes: the region's range must meet the wanted one.
        if (magnitudeMin != -kInfinity && region->faintest() < magnitudeMin) return false;
        // Smaller magnitudes are brighter. A region running from 6.0 to 9.5 is skipped when the
        // limit is 5, since even its brightest record is too faint.
        if (magnitudeMax != kInfinity && region->brightest() > magnitudeMax) return false;
        return true;
    }

    // A star file: positions in parsecs around the Sun and absolute magnitudes.
    if (region->recordCount() == 0) return false;
    Vector3 centre;
    region->getCenter(centre);
    // With the centre c away from the Sun and half the diagonal h, every point of the box lies
    // between c - h and c + h. For c = 100 and h = 20 that is 80 to 120 parsecs, so a largest
    // distance of 70 rules the region out.
    const double c = std::sqrt(centre.x * centre.x + centre.y * centre.y + centre.z * centre.z);
    const double h = region->getDiagonal() / 2.0;
    if (distanceMin > 0.0f && c + h < distanceMin) return false;
    if (distanceMax != kInfinity && c - h > distanceMax) return false;
    // The faintest star placed at the far end gives the faintest magnitude possible here; if even
    // that is brighter than the wanted range, nothing fits.
    if (magnitudeMin != -kInfinity && SeenFrom(region->faintest(), c + h) < magnitudeMin) return false;
    // The brightest star placed at the near end gives the best case. An absolute magnitude of 0 at
    // 1000 parsecs appears as 10, which is too faint for a limit of 8 and also for a name search.
    const double brightestSeen = SeenFrom(region->brightest(), c - h);
    if (magnitudeMax != kInfinity && brightestSeen > magnitudeMax) return false;
    if (name && !name->empty() && brightestSeen > kNamedStarLimit) return false;
    return true;
}

// Tells which groups of criteria restrict nothing, so that a search can skip the work they would
// need. Magnitude limits count as open only when they are infinite, while angles are open once
// they span their whole range.
SearchQuery::OpenCriteria SearchQuery::openCriteria() const
{
    OpenCriteria open;
    open.sky = raMin <= 0.0f && raMax >= kTwoPi && decMin <= -kHalfPi && decMax >= kHalfPi && constellation == 0;
    open.horizon = altitudeMin <= -kHalfPi && altitudeMax >= kHalfPi && azimuthMin <= 0.0f && azimuthMax >= kTwoPi;
    open.magnitude = magnitudeMin == -kInfinity && magnitudeMax == kInfinity;
    open.distance = distanceMin <= 0.0f && distanceMax == kInfinity;
    open.size = sizeMin <= 0.0f && sizeMax >= kTwoPi;
    open.separation = separationMin <= 0.0f && separationMax >= kPi;
    return open;
}

namespace {

// The minute steps of a time window with Greenwich sidereal time at each, kept for the last
// window searched on this thread (every object of a search walks the same steps, and the
// sidereal time is the dearest part of a step). None for a window of more steps than are kept.
struct WindowStep {
    double jd;
    double siderealTime;
};

const std::vector<WindowStep>* WindowSteps(double start, double end)
{
    constexpr double kMostSteps = 200000;  // 139 days
    // Written as a negation so that a window whose length is not a number is turned away too,
    // rather than starting a loop over it.
    if (!((end - start) / kOneMinuteInDays < kMostSteps)) return nullptr;
    // NaN equals nothing, itself included, so the first call on a thread always builds the table.
    thread_local double keptStart = std::numeric_limits<double>::quiet_NaN();
    thread_local double keptEnd = std::numeric_limits<double>::quiet_NaN();
    thread_local std::vector<WindowStep> steps;
    if (!(start == keptStart && end == keptEnd)) {
        steps.clear();
        // The start is included and the end is not. The running sum is the same as in the walk
        // without a table, so both test the same moments.
        for (double t = start; t < end; t += kOneMinuteInDays) steps.push_back({t, GreenwichSiderealTime(t)});
        keptStart = start;
        keptEnd = end;
    }
    // The table belongs to the thread and is refilled when another window is asked for, so the
    // pointer should not be kept beyond the current test.
    return &steps;
}

}  // namespace

// Runs the identity test first, then the measured criteria one after another, leaving at the first
// that fails. Groups that are open are skipped, so an object lacking a magnitude or distance is
// not rejected for it unless that value was asked for.
bool ObjectPassesFilter(const SearchQuery& q, CSkyObject* object, SearchObserver* observer)
{
    if (!q.matchesObject(object)) return false;

    const SearchQuery::OpenCriteria open = q.openCriteria();
    if (open.all()) return true;
    const bool horizonOpen = open.horizon;
    const bool magnitudeOpen = open.magnitude;
    const bool distanceOpen = open.distance;
    const bool sizeOpen = open.size;
    const bool separationOpen = open.separation;

    // With an observer, the object is tested as the observer sees it now. Without one, an object
    // that has no place, magnitude or distance yet is tested at its catalogue place (J2000),
    // magnitude and distance.
    if (observer) object = observer->computed(object);
    // Taken after the observer may have exchanged the object, so that all later values come from
    // the computed one.
    CStar* star = AsStar(object);
    double position[3];
    object->getPosition(position);
    Vector3 direction{position[0], position[1], position[2]};
    double length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // A position that is not finite or has zero length shows that the star has not been computed.
    // This applies to stars only; other objects without a position keep an unknown direction.
    const bool uncomputed = !observer && star && !(IsFinite(direction) && length > 0.0);
    if (uncomputed) {
        star->getCatalogPosition(position);
        direction = Vector3{position[0], position[1], position[2]};
        length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    }
    const bool directionKnown = IsFinite(direction) && length > 0.0;
    // The components are divided by the length because the arcsine for the declination needs a
    // unit vector.
    if (directionKnown) direction = Vector3{direction.x / length, direction.y / length, direction.z / length};
    // Right ascension and declination of the observer's epoch (J2000 without an observer).
    Vector3 equatorial = direction;
    if (observer && directionKnown) equatorial = observer->toEquatorial(direction);
    const double ra = directionKnown ? Atan2Positive(equatorial.y, equatorial.x) : 0.0;
    // Rounding can push z slightly past 1, where the arcsine would give NaN; the clamp holds it
    // within range.
    const double dec = directionKnown ? std::asin(std::fmax(-1.0, std::fmin(1.0, equatorial.z))) : 0.0;

    // A raMin of exactly 0 is enough to turn this test on, and an object without a known direction
    // then fails even if the range covers the whole sky.
    if (q.raMin >= 0.0f || q.raMax < kTwoPi || q.decMin >= -kHalfPi || q.decMax <= kHalfPi) {
        if (!directionKnown || ra < q.raMin || ra > q.raMax || dec < q.decMin || dec > q.decMax) return false;
    }
    // The constellation is looked up from the direction before its conversion to the observer's
    // epoch.
    if (q.constellation != 0 && (!directionKnown || GetConstellationAtPosition(&direction) != q.constellation))
        return false;

    if (!magnitudeOpen) {
        float magnitude = object->getMagnitude();
        if (uncomputed) magnitude = star->getStarMagnitude();
        // NaN has to be tested for by itself, since both comparisons with it are false and would
        // let it pass.
        if (std::isnan(magnitude) || magnitude < q.magnitudeMin || magnitude > q.magnitudeMax) return false;
        // When the query is confined to types within 2 to 5, the companion of a double star must
        // be within the faint limit as well, not just the star itself.
        if (q.typeMin > 1 && q.typeMax <= 5)
            if (CDoubleStar* pair = AsDoubleStar(object))
                if (pair->getCompanionMagnitude() > q.magnitudeMax) return false;
    }
    if (!distanceOpen) {
        // Planets give their distance in astronomical units while the limits are in parsecs: 5 AU
        // become about 0.000024 parsecs.
        double distance = object->getDistance();
        if (AsPlanet(object))
            distance *= kParsecsPerAU;
        else if (uncomputed)
            distance = star->getStarDistance();
        if (!(distance >= q.distanceMin && distance <= q.distanceMax)) return false;
    }
    if (!sizeOpen) {
        // The value -1 marks an object without a size, such as a star, and lets it pass. Deep-sky
        // sizes are converted from arcseconds, so 60 become about 0.00029 radians.
        double size = -1.0;
        if (CPlanet* body = AsPlanet(object))
            size = body->getAngularDiameter();
        else if (CDeepSkyObject* dso = AsDeepSkyObject(object))
            size = dso->getMajorSize() * kArcsecToRad;
        if (size >= 0.0 && !(size >= q.sizeMin && size <= q.sizeMax)) return false;
    }
    if (!separationOpen) {
        CDoubleStar* pair = AsDoubleStar(object);
        // An object that is not a double star counts as having a separation of 0, so any smallest
        // separation above 0 removes it.
        const double separation = pair ? pair->getSeparation() : 0.0;
        if (!(separation >= q.separationMin && separation <= q.separationMax)) return false;
    }

    // Altitude and azimuth over a time window, at whole minutes from its start, seen from the
    // observer (without one, the query's place).
    if (std::isfinite(q.timeWindowStart) && std::isfinite(q.timeWindowEnd)) {
        // Once a time window is set, this block gives the final answer and the test of the present
        // altitude and azimuth below is not reached.
        if (!directionKnown) return false;
        const double longitude = observer ? observer->longitude() : q.longitude;
        const double latitude = observer ? observer->latitude() : q.latitude;
        // The altitude at every step lies between the lower and the upper culmination (the sums
        // of EquatorialToHorizontal with the hour angle's cosine at -1 and 1): an object that
        // never reaches the range needs no steps.
        const double sinLat = sin(latitude), cosLat = cos(latitude), sinDec = sin(dec), cosDec = cos(dec);
        // At latitude 50 degrees and declination 20 degrees, the upper culmination is at 60
        // degrees and the lower at -20. A wanted altitude above 65 is thus refused without a
        // single step.
        const double upper = asin(std::fmin(1.0, sinLat * sinDec + cosLat * cosDec));
        const double lower = asin(std::fmax(-1.0, sinLat * sinDec - cosLat * cosDec));
        if (!(upper > q.altitudeMin) || !(lower < q.altitudeMax)) return false;
        // Only infinite limits spare the azimuth here; a finite range, even a full circle, is
        // checked step by step.
        const bool azimuthOpen = q.azimuthMin == -SearchQuery::kInfinity && q.azimuthMax == SearchQuery::kInfinity;
        const std::vector<WindowStep>* steps = WindowSteps(q.timeWindowStart, q.timeWindowEnd);
        // The window is too long to keep, so each moment is worked out on its own. The object
        // passes at the first minute at which altitude and azimuth fit together.
        if (!steps) {
            for (double t = q.timeWindowStart; t < q.timeWindowEnd; t += kOneMinuteInDays) {
                double azimuth = 0.0, altitude = 0.0;
                EquatorialToHorizontal(&azimuth, &altitude, ra, dec, longitude, latitude, t);
                if (azimuth > q.azimuthMin && azimuth < q.azimuthMax && altitude > q.altitudeMin &&
                    altitude < q.altitudeMax)
                    return true;
            }
            return false;
        }
        for (const WindowStep& step : *steps) {
            // EquatorialToHorizontal's altitude, with the step's sidereal time worked out once.
            const double hourAngle = step.siderealTime + longitude - ra;
            const double altitude = asin(sinLat * sinDec + cosLat * cosDec * cos(hourAngle));
            if (!(altitude > q.altitudeMin && altitude < q.altitudeMax)) continue;
            if (azimuthOpen) return true;
            // The azimuth is worked out only for steps whose altitude already fits. The altitude
            // that comes with it is not used again.
            double azimuth = 0.0, same = 0.0;
            EquatorialToHorizontal(&azimuth, &same, ra, dec, longitude, latitude, step.jd);
            if (azimuth > q.azimuthMin && azimuth < q.azimuthMax) return true;
        }
        return false;
    }
    // Altitude and azimuth now, in the observer's horizon frame (an observer is needed for them).
    if (observer && !horizonOpen) {
        if (!directionKnown) return false;
        const Vector3 horizon = observer->toHorizon(direction);
        if (q.altitudeMin > -kHalfPi || q.altitudeMax < kHalfPi) {
            const double altitude = std::asin(std::fmax(-1.0, std::fmin(1.0, horizon.z)));
            // The limits themselves are allowed here, whereas the time window test wants values
            // strictly between them.
            if (altitude < q.altitudeMin || altitude > q.altitudeMax) return false;
        }
        if (!(q.azimuthMin <= 0.0f && q.azimuthMax >= kTwoPi)) {
            const double azimuth = Atan2Positive(horizon.y, horizon.x);
            if (azimuth < q.azimuthMin || azimuth > q.azimuthMax) return false;
        }
    }
    return true;
}

// One callback serves both stages of a region walk: given a region it says whether to read it, and
// given none it tests the object. The filter pointer must lead to a SearchFilter that outlives the
// walk.
bool SearchFilterTest(CSkyDataRegion* region, CSkyObject* object, void* filter)
{
    const auto* f = static_cast<const SearchFilter*>(filter);
    if (!f || !f->query) return false;
    if (region) return f->query->regionMayMatch(region);
    return object && ObjectPassesFilter(*f->query, object, f->observer);
}

// Two results count as the same if they share the place, a number other than 0, or a name that is
// not empty. Each call goes through all the results so far, so the cost grows with the length of
// the list.
bool IsSearchResultPresent(uint16_t file, uint32_t region, uint16_t index, int64_t number, const char* name,
                           const SkyObjectID* ids, int count)
{
    for (int i = 0; i < count; i++) {
        const SkyObjectID& id = ids[i];
        if (id.file == file && id.region == region && id.index == index) return true;
        if (number != 0 && id.catalogNumber == number) return true;
        // The comparison stops at the length an ID can hold, so a longer name still equals its
        // shortened copy in the list.
        if (name && *name && strncmp(id.name, name, sizeof id.name - 1) == 0) return true;
    }
    return false;
}

// Writes the result at ids[count] and returns how many were added, 0 or 1, for the caller to add
// to its count. The caller must make sure that there is room for it.
int CSkyDatabase::addSearchResult(const SearchQuery& query, SkyObjectID* ids, int count, uint16_t file, uint32_t region,
                                  uint16_t index, int64_t number, const char* name, uint8_t type) const
{
    if (!query.listAllMatches) {
        SkyObjectID original;
        // A proxy is reported under the place it stands in for, so that it and a result already
        // listed for that place are recognized as one. Listing all matches skips both this and the
        // duplicate test.
        if (file == kUserObjectFile && findProxyObjectID(&original, file, region, index)) {
            file = original.file;
            region = original.region;
            index = original.index;
        }
        if (IsSearchResultPresent(file, region, index, number, name, ids, count)) return 0;
    }
    fillSkyObjectID(&ids[count], file, region, index, number, name, type);
    return 1;
}

// Collects candidates through the indexes or by walking the regions, then turns those that pass
// into IDs. Returns how many were written, or 0 if the file, the output or the memory is lacking.
int CSkyDatabase::searchFile(const SearchQuery& query, SearchObserver* observer, int fileCode, SkyObjectID* ids,
                             int maximum) const
{
    // Held until the method returns, because the candidates and the objects fetched for them are
    // used right to the end.
    auto lock = lockCatalogs();
    CSkyDataFile* file = getDataFile(fileCode);
    if (!file || !ids || maximum <= 0) return 0;
    std::unique_ptr<CIndexEntry*[]> candidates(new (std::nothrow) CIndexEntry*[maximum]);
    if (!candidates) return 0;

    const char* searchName = query.name ? query.name->c_str() : nullptr;
    SearchFilter filter{&query, observer};
    // An empty name still goes through the index; only a query with neither number nor name, or
    // one for localized names, walks the regions.
    const bool byIndex = (query.catalogNumber != 0 || searchName) && !query.localizedNames;
    const int found = byIndex ? file->searchIndices(query.catalogNumber, searchName, 0, candidates.get(), maximum)
                              : file->scanRegions(nullptr, SearchFilterTest, &filter, candidates.get(), maximum);
    // A number search that asks nothing else of an object but its type reads the type and first
    // name of a record whose region is not in memory from the file's table, without decoding
    // the region: what the object itself would give.
    const CSkyRecordIdentities* identities = byIndex && query.catalogNumber != 0 && !searchName &&
                                                     query.catalogNumberList.empty() && query.openCriteria().all()
                                                 ? file->recordIdentities()
                                                 : nullptr;
    // This can end below the number found, since candidates may fail the filter or repeat an
    // earlier result.
    int count = 0;
    for (int i = 0; i < found && count < maximum; i++) {
        const CIndexEntry* candidate = candidates[i];
        const uint32_t region = static_cast<uint32_t>(candidate->region);
        if (identities) {
            const CSkyDataRegion* inTree = file->findRegion(region);
            int type = 0;
            const char* name = nullptr;
            // Satellites are left out of the shortcut because their categories can be checked only
            // on the object itself.
            if (inTree && !inTree->isLoaded() && identities->find(region, candidate->index, &type, &name) &&
                type != kTypeSatellite) {
                if (type >= query.typeMin && type <= query.typeMax)
                    count += addSearchResult(query, ids, count, static_cast<uint16_t>(fileCode), region,
                                             candidate->index, candidate->number, name, static_cast<uint8_t>(type));
                // Reached whether or not the type fitted: the table has settled this candidate and
                // the object is never built.
                continue;
            }
        }
        SkyObjectID place;
        // The place alone is enough to fetch the object, so number, name and type are left blank.
        fillSkyObjectID(&place, static_cast<uint16_t>(fileCode), region, candidate->index, 0, "", 0);
        bool resident = false;
        CSkyObject* object = getSkyObject(&place, &resident);
        if (!object) continue;
        // Candidates from a region walk have already been through this test, while those from the
        // index have matched only a number or name.
        if (byIndex && !SearchFilterTest(nullptr, object, &filter)) {
            if (!resident) delete object;
            continue;
        }
        int64_t firstNumber = 0;
        GetObjectCatalogNumbers(object, &firstNumber, 1);
        const char* firstName = nullptr;
        GetObjectNames(object, &firstName, 1);
        int64_t number = firstNumber;
        const char* name = firstName;
        // A number search reports the number that matched; a name search (with a text, or listing
        // every match) the name that matched, which a region walk does not know.
        if (query.catalogNumber != 0)
            number = candidate->number;
        else if (searchName && (*searchName || query.listAllMatches))
            name = candidate->name ? candidate->name : "";
        count += addSearchResult(query, ids, count, static_cast<uint16_t>(fileCode), region, candidate->index, number,
                                 name ? name : "", static_cast<uint8_t>(CSkyObject::getType(object)));
        // The name passed on may belong to the object, so the object is deleted only after the
        // result has been written.
        if (!resident) delete object;
    }
    FreeIndexResults(candidates.get(), found);
    return count;
}

std::vector<SkyObjectID> CSkyDatabase::findObjects(const SearchQuery& query, int fileCode, int maximum,
                                                   SearchObserver* observer) const
{
    // Room for the maximum is set aside first and cut to the real count afterwards. A negative
    // maximum becomes 0 and gives an empty list.
    std::vector<SkyObjectID> ids(static_cast<size_t>(std::max(maximum, 0)));
    ids.resize(static_cast<size_t>(searchFile(query, observer, fileCode, ids.data(), maximum)));
    return ids;
}

int CSkyDatabase::search(int fileCode, SkyObjectID* ids, int maximum)
{
    // Uses the database's own criteria without an observer, so objects are tested by the values
    // they already hold or, for uncomputed stars, those of the catalogue.
    return searchFile(searchQuery_, nullptr, fileCode, ids, maximum);
}

int CSkyDatabase::searchByCatalogNumber(int64_t number, int fileCode, SkyObjectID* ids, int maximum)
{
    // The name must go first, because a query with both would also accept objects that match the
    // name alone. The other criteria, such as magnitude limits, stay in force.
    searchQuery_.name.reset();
    searchQuery_.localizedNames = false;
    searchQuery_.catalogNumber = number;
    const int count = search(fileCode, ids, maximum);
    // Cleared again so that the number does not narrow the next search; a name set before the call
    // is not brought back.
    searchQuery_.catalogNumber = 0;
    return count;
}

int CSkyDatabase::searchByName(const char* text, int fileCode, SkyObjectID* ids, int maximum)
{
    // A number left over would be accepted as an alternative to the name, so it is cleared before
    // the search.
    searchQuery_.catalogNumber = 0;
    setSearchName(text);
    const int count = search(fileCode, ids, maximum);
    searchQuery_.name.reset();
    searchQuery_.localizedNames = false;
    return count;
}
