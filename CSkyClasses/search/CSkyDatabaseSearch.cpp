// Object search over one catalogue file: the criteria, the test of one object and of a region
// before its records are read, and the search through the indexes or a walk of the regions.
#include "CSkyDatabase.h"

#include "CatalogNumbers.h"
#include "CDeepSkyObject.h"
#include "CDoubleStar.h"
#include "Constellations.h"
#include "CPlanet.h"
#include "CSatellite.h"
#include "CSkyDataFile.h"
#include "CSkyMechanics.h"
#include "CSkyRecordIdentities.h"
#include "CStar.h"
#include "EngineBridge.h"
#include "Photometry.h"
#include "Reductions.h"
#include "SearchContext.h"
#include "SkyMath.h"
#include "SkyObjects.h"

#include <strings.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

// Radians in one arcsecond, pi / 648000. It is also one AU in parsecs, since a parsec is the
// distance at which one AU spans one arcsecond, so the distance test uses it too.
constexpr double kArcsecond = 4.848136811094136e-6;
constexpr double kOneMinuteInDays = 0.0006944444444444445;
constexpr int kMaxNames = 16;
// A name search over a star file only reaches regions whose brightest star could be brighter
// than this: a name belongs to a star that can be seen.
constexpr double kNamedStarLimit = 7.0;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The flags are taken in the order whole, substring, prefix, so whole wins when both are set. With
// neither, "ring" finds "Ring Nebula" when case is ignored, but not "Southern Ring", and an empty
// text matches any name that is not null.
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
    return parsecs <= 0.0 ? -kInfinity : ApparentMagnitude(absolute, parsecs);
}

bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Opens the limits and drops the names and numbers asked for. The place set for searches and
// listAllMatches_ are not touched, so they carry over to the next search.
void CSkyDatabase::resetSearchFilter()
{
    caseSensitive_ = false;
    wholeName_ = false;
    substring_ = false;
    localizedNameSearch_ = false;
    searchName_ = nullptr;
    searchCatalogNumber_ = 0;
    typeMin = 1;
    typeMax = 42;
    distanceMin = 0.0f;
    distanceMax = kSearchInfinity;
    magnitudeMin = -kSearchInfinity;
    magnitudeMax = kSearchInfinity;
    raMin = -kSearchInfinity;
    raMax = kSearchInfinity;
    decMin = -kSearchInfinity;
    decMax = kSearchInfinity;
    sizeMin = 0.0f;
    sizeMax = kSearchInfinity;
    timeWindowStart = -kSearchInfinity;
    timeWindowEnd = kSearchInfinity;
    altitudeMin = -kSearchInfinity;
    altitudeMax = kSearchInfinity;
    azimuthMin = -kSearchInfinity;
    azimuthMax = kSearchInfinity;
    separationMin = 0.0f;
    separationMax = kSearchInfinity;
    constellation = 0;
    regionMin = 0;
    // Compared as uint32_t in regionMayMatch, where -1 becomes 4294967295, so the range 0 to -1
    // takes in every region.
    regionMax = -1;
    catalogNumberList_.clear();
    for (bool& allowed : satelliteCategories_) allowed = true;
}

// A number outside 0 to 255 counts as not allowed, which also keeps the lookup inside the table.
bool CSkyDatabase::getSatelliteCategory(int category)
{
    return category >= 0 && category < 256 && satelliteCategories_[category];
}

void CSkyDatabase::setSatelliteCategory(int category, bool allowed)
{
    if (category >= 0 && category < 256) satelliteCategories_[category] = allowed;
}

// A number outside 0 to 255 equals no index, so it turns every category off and no satellite
// passes.
void CSkyDatabase::selectSatelliteCategory(int category)
{
    for (int c = 0; c < 256; c++) satelliteCategories_[c] = c == category;
}

void CSkyDatabase::getSatelliteCategories(bool out[256])
{
    if (out) memcpy(out, satelliteCategories_, sizeof satelliteCategories_);
}

void CSkyDatabase::setSatelliteCategories(const bool flags[256])
{
    if (flags) memcpy(satelliteCategories_, flags, sizeof satelliteCategories_);
}

// Tests what an object is, without needing its place. A non-empty number list decides alone, and
// the single number and the name are then not looked at. With both a number and a name set,
// matching either is enough.
bool CSkyDatabase::objectMatchesCriteria(CSkyObject* object)
{
    if (!object) return false;
    const int type = CSkyObject::getType(object);
    if (type < typeMin || type > typeMax) return false;
    // One allowed category is enough: a satellite in categories 3 and 7 passes when just 7 is
    // allowed.
    if (CSatellite* satellite = AsSatellite(object)) {
        bool allowed = false;
        for (int slot = 0; slot < CSatellite::kCategorySlots && !allowed; slot++)
            allowed = getSatelliteCategory(satellite->getCategory(slot));
        if (!allowed) return false;
    }

    int64_t numbers[kMaxNames];
    if (!catalogNumberList_.empty()) {
        const int n = GetObjectCatalogNumbers(object, numbers, kMaxNames);
        for (int64_t pattern : catalogNumberList_)
            for (int i = 0; i < n; i++)
                if (CatalogNumberMatches(pattern, numbers[i])) return true;
        return false;
    }
    if (searchCatalogNumber_ != 0) {
        const int n = GetObjectCatalogNumbers(object, numbers, kMaxNames);
        for (int i = 0; i < n; i++)
            if (CatalogNumberMatches(searchCatalogNumber_, numbers[i])) return true;
        if (!searchName_) return false;
    }
    if (!searchName_) return true;

    const char* names[kMaxNames];
    const int n = GetObjectNames(object, names, kMaxNames);
    for (int i = 0; i < n; i++) {
        const char* name = localizedNameSearch_ && names[i] ? LocalizeEngineString(names[i]) : names[i];
        if (NameMatches(name, searchName_, caseSensitive_, wholeName_, substring_)) return true;
    }
    return false;
}

// Decides whether a region can be skipped unread, so it may say no only when no object in it could
// pass. A true answer promises nothing: the objects are still tested one by one.
bool CSkyDatabase::regionMayMatch(CSkyDataRegion* region)
{
    if (region->identifier() == 0) return true;
    const uint32_t id = region->identifier();
    if (id < static_cast<uint32_t>(regionMin) || id > static_cast<uint32_t>(regionMax)) return false;

    const float* lo = region->boxMin();
    const float* hi = region->boxMax();
    const bool solid = lo[0] < hi[0] && lo[1] < hi[1] && lo[2] < hi[2];
    if (!solid) {
        // Apparent magnitudes: the region's range must meet the wanted one.
        if (magnitudeMin != -kSearchInfinity && region->faintest() < magnitudeMin) return false;
        if (magnitudeMax != kSearchInfinity && region->brightest() > magnitudeMax) return false;
        return true;
    }

    // A star file: positions in parsecs around the Sun and absolute magnitudes.
    if (region->recordCount() == 0) return false;
    Vector3 centre;
    region->getCenter(centre);
    const double c = std::sqrt(centre.x * centre.x + centre.y * centre.y + centre.z * centre.z);
    // Half the diagonal is the radius of a sphere around the box, so its stars lie between c - h
    // and c + h from the Sun. With c = 100 and h = 10 that is 90 to 110 parsecs: distanceMax 80
    // skips the region, 95 keeps it.
    const double h = region->getDiagonal() / 2.0;
    if (distanceMin > 0.0f && c + h < distanceMin) return false;
    if (distanceMax != kSearchInfinity && c - h > distanceMax) return false;
    // The faintest star at the far edge is the dimmest the region can show; if even that is
    // brighter than magnitudeMin, nothing in it can pass.
    if (magnitudeMin != -kSearchInfinity && SeenFrom(region->faintest(), c + h) < magnitudeMin) return false;
    // The brightest star at the near edge is the best the region can show. Absolute magnitude 1 at
    // 100 parsecs is seen as 6, within kNamedStarLimit; at 200 parsecs it is about 7.5 and a name
    // search skips the region. When the Sun lies inside the sphere the result is minus infinity
    // and neither test below rejects.
    const double brightestSeen = SeenFrom(region->brightest(), c - h);
    if (magnitudeMax != kSearchInfinity && brightestSeen > magnitudeMax) return false;
    if (searchName_ && *searchName_ && brightestSeen > kNamedStarLimit) return false;
    return true;
}

// A flag is true when its group of limits is wide enough to take in the whole range of values,
// which lets callers avoid computing a place or decoding a region for a limit that is not in use.
CSkyDatabase::OpenCriteria CSkyDatabase::openCriteria() const
{
    OpenCriteria open;
    open.sky = raMin <= 0.0f && raMax >= kTwoPi && decMin <= -kHalfPi && decMax >= kHalfPi && constellation == 0;
    open.horizon = altitudeMin <= -kHalfPi && altitudeMax >= kHalfPi && azimuthMin <= 0.0f && azimuthMax >= kTwoPi;
    open.magnitude = magnitudeMin == -kSearchInfinity && magnitudeMax == kSearchInfinity;
    open.distance = distanceMin <= 0.0f && distanceMax == kSearchInfinity;
    open.size = sizeMin <= 0.0f && sizeMax >= kTwoPi;
    open.separation = separationMin <= 0.0f && separationMax >= kPi;
    return open;
}

// Runs the identity tests first and returns at once when all the criteria are open, so a plain
// number or name search has no place computed. The chart comes from CurrentSearchContext, not from
// an argument, so that context must be set up before the call.
bool CSkyDatabase::objectPassesFilter(CSkyObject* object)
{
    if (!objectMatchesCriteria(object)) return false;

    const OpenCriteria open = openCriteria();
    if (open.all()) return true;
    const bool horizonOpen = open.horizon;
    const bool magnitudeOpen = open.magnitude;
    const bool distanceOpen = open.distance;
    const bool sizeOpen = open.size;
    const bool separationOpen = open.separation;

    // With a chart, an object without a place is computed first. Without one, an object that has
    // no place, magnitude or distance yet is tested at its catalogue place (J2000), magnitude and
    // distance.
    CSkyMechanics* chart = CurrentSearchContext().chart;
    CStar* star = AsStar(object);
    double position[3];
    object->getPosition(position);
    Vector3 direction{position[0], position[1], position[2]};
    // A place that is not finite marks an object not computed yet. computeObject works on the
    // object itself, so the place is read again afterwards; a finite place is used as it stands.
    if (chart && !IsFinite(direction)) {
        chart->computeObject(object);
        object->getPosition(position);
        direction = Vector3{position[0], position[1], position[2]};
    }
    double length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    const bool uncomputed = !chart && star && !(IsFinite(direction) && length > 0.0);
    if (uncomputed) {
        star->getCatalogPosition(position);
        direction = Vector3{position[0], position[1], position[2]};
        length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    }
    // A zero or non-finite vector has no direction. Such an object can still pass on magnitude,
    // distance or size when the sky and horizon limits are open.
    const bool directionKnown = IsFinite(direction) && length > 0.0;
    if (directionKnown) direction = Vector3{direction.x / length, direction.y / length, direction.z / length};
    // Right ascension and declination of the chart's epoch (J2000 without a chart).
    Vector3 equatorial = direction;
    if (chart && directionKnown) chart->fundamentalToEquatorial(&direction, &equatorial);
    const double ra = directionKnown ? Atan2Positive(equatorial.y, equatorial.x) : 0.0;
    // Rounding can leave z a hair beyond 1, where asin gives NaN; the clamp keeps the result at pi
    // / 2.
    const double dec = directionKnown ? std::asin(std::fmax(-1.0, std::fmin(1.0, equatorial.z))) : 0.0;

    // The limits are plain bounds with no wrap at 0h: raMin must not exceed raMax, or nothing
    // passes.
    if (raMin >= 0.0f || raMax < kTwoPi || decMin >= -kHalfPi || decMax <= kHalfPi) {
        if (!directionKnown || ra < raMin || ra > raMax || dec < decMin || dec > decMax) return false;
    }
    if (constellation != 0 && (!directionKnown || GetConstellationAtPosition(&direction) != constellation))
        return false;

    if (!magnitudeOpen) {
        float magnitude = object->getMagnitude();
        if (uncomputed) magnitude = star->getStarMagnitude();
        // NaN is tested apart because it compares false with both limits and would slip through.
        if (std::isnan(magnitude) || magnitude < magnitudeMin || magnitude > magnitudeMax) return false;
        // When the type range lies within 2 to 5, a double star also needs a companion no fainter
        // than magnitudeMax: with a limit of 8, a pair of magnitudes 5 and 9 is rejected.
        if (typeMin > 1 && typeMax <= 5)
            if (CDoubleStar* pair = AsDoubleStar(object))
                if (pair->getCompanionMagnitude() > magnitudeMax) return false;
    }
    if (!distanceOpen) {
        double distance = object->getDistance();
        if (AsPlanet(object))
            distance *= kArcsecond;  // AU to parsecs
        else if (uncomputed)
            distance = star->getStarDistance();
        // The limits are in parsecs, so a planet at 5.2 AU is compared as about 0.0000252. The
        // range is negated as a whole so that NaN, which fails both comparisons, is rejected.
        if (!(distance >= distanceMin && distance <= distanceMax)) return false;
    }
    if (!sizeOpen) {
        // Stays negative for an object that has no size, which then passes whatever the limits.
        // Sizes are compared in radians: a major size of 600 arcseconds becomes about 0.0029.
        double size = -1.0;
        if (CPlanet* body = AsPlanet(object))
            size = body->getAngularDiameter();
        else if (CDeepSkyObject* dso = AsDeepSkyObject(object))
            size = dso->getMajorSize() * kArcsecond;
        if (size >= 0.0 && !(size >= sizeMin && size <= sizeMax)) return false;
    }
    if (!separationOpen) {
        CDoubleStar* pair = AsDoubleStar(object);
        // An object that is not a double star counts as separation 0, so a separationMin above 0
        // leaves only pairs.
        const double separation = pair ? pair->getSeparation() : 0.0;
        if (!(separation >= separationMin && separation <= separationMax)) return false;
    }

    // Altitude and azimuth over a time window, at whole minutes from its start, seen from the
    // chart's observer (without a chart, the place set for searches: 0 and 0 until set).
    if (std::isfinite(timeWindowStart) && std::isfinite(timeWindowEnd)) {
        if (!directionKnown) return false;
        const double longitude = chart ? chart->longitude() : searchLongitude_;
        const double latitude = chart ? chart->latitude() : searchLatitude_;
        // Right ascension and declination are held fixed while the time moves: half a day takes
        // about 720 steps. One minute inside all four limits is enough. The window's answer is
        // final, so the horizon test below is not reached.
        for (double t = timeWindowStart; t < timeWindowEnd; t += kOneMinuteInDays) {
            double azimuth = 0.0, altitude = 0.0;
            EquatorialToHorizontal(&azimuth, &altitude, ra, dec, longitude, latitude, t);
            if (azimuth > azimuthMin && azimuth < azimuthMax && altitude > altitudeMin && altitude < altitudeMax)
                return true;
        }
        return false;
    }
    // Altitude and azimuth now, in the chart's horizon frame (a chart is needed for them).
    if (chart && !horizonOpen) {
        if (!directionKnown) return false;
        Vector3 horizon;
        chart->fundamentalToHorizon(&direction, &horizon);
        if (altitudeMin > -kHalfPi || altitudeMax < kHalfPi) {
            const double altitude = std::asin(std::fmax(-1.0, std::fmin(1.0, horizon.z)));
            if (altitude < altitudeMin || altitude > altitudeMax) return false;
        }
        if (!(azimuthMin <= 0.0f && azimuthMax >= kTwoPi)) {
            const double azimuth = Atan2Positive(horizon.y, horizon.x);
            if (azimuth < azimuthMin || azimuth > azimuthMax) return false;
        }
    }
    return true;
}

// The callback given to scanRegions, for regions and objects alike; a region takes precedence when
// both are given. The pointer must be a CSkyDatabase, since the cast is unchecked.
bool SearchFilterTest(CSkyDataRegion* region, CSkyObject* object, void* database)
{
    auto* db = static_cast<CSkyDatabase*>(database);
    if (!db) return false;
    if (region) return db->regionMayMatch(region);
    return object && db->objectPassesFilter(object);
}

// Two results count as one object when they share a place, a catalogue number or a name. Number 0
// and an empty name are left out, otherwise all unnumbered or unnamed objects would merge into
// one.
bool IsSearchResultPresent(uint16_t file, uint32_t region, uint16_t index, int64_t number, const char* name,
                           const SkyObjectID* ids, int count)
{
    for (int i = 0; i < count; i++) {
        const SkyObjectID& id = ids[i];
        if (id.file == file && id.region == region && id.index == index) return true;
        if (number != 0 && id.catalogNumber == number) return true;
        if (name && *name && strncmp(id.name, name, sizeof id.name - 1) == 0) return true;
    }
    return false;
}

// Returns what to add to count: 1, or 0 for a duplicate. Nothing checks the room, so the caller
// must make sure that ids[count] exists.
int CSkyDatabase::addSearchResult(SkyObjectID* ids, int count, uint16_t file, uint32_t region, uint16_t index,
                                  int64_t number, const char* name, uint8_t type)
{
    if (!listAllMatches_) {
        SkyObjectID original;
        // A user object that stands for another object takes that object's place first, so the two
        // are recognised as one result.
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

// Collects candidates, then turns them into ids. The criteria are read from the members and must
// be set before the call. maximum bounds the candidates too, and the filter and the duplicate test
// can only lower the count from there.
int CSkyDatabase::search(int fileCode, SkyObjectID* ids, int maximum)
{
    CSkyDataFile* file = getDataFile(fileCode);
    if (!file || !ids || maximum <= 0) return 0;
    std::unique_ptr<CIndexEntry*[]> candidates(new (std::nothrow) CIndexEntry*[maximum]);
    if (!candidates) return 0;

    // Localized names are made object by object in objectMatchesCriteria, so that search walks the
    // regions. The walk applies SearchFilterTest itself, while index candidates are filtered in
    // the loop below.
    const bool byIndex = (searchCatalogNumber_ != 0 || searchName_) && !localizedNameSearch_;
    const int found = byIndex ? file->searchIndices(searchCatalogNumber_, searchName_, 0, candidates.get(), maximum)
                              : file->scanRegions(nullptr, SearchFilterTest, this, candidates.get(), maximum);
    // A number search that asks nothing else of an object but its type reads the type and first
    // name of a record whose region is not in memory from the file's table, without decoding
    // the region: what the object itself would give.
    const CSkyRecordIdentities* identities =
        byIndex && searchCatalogNumber_ != 0 && !searchName_ && catalogNumberList_.empty() && openCriteria().all()
            ? file->recordIdentities()
            : nullptr;
    int count = 0;
    for (int i = 0; i < found && count < maximum; i++) {
        const CIndexEntry* candidate = candidates[i];
        const uint32_t region = static_cast<uint32_t>(candidate->region);
        if (identities) {
            const CSkyDataRegion* inTree = file->findRegion(region);
            int type = 0;
            const char* name = nullptr;
            if (inTree && !inTree->isLoaded() && identities->find(region, candidate->index, &type, &name) &&
                type != kTypeSatellite) {
                if (type >= typeMin && type <= typeMax)
                    count += addSearchResult(ids, count, static_cast<uint16_t>(fileCode), region, candidate->index,
                                             candidate->number, name, static_cast<uint8_t>(type));
                // Reached for a type out of range as well: the table has settled this record, so
                // the object is not fetched.
                continue;
            }
        }
        SkyObjectID place;
        fillSkyObjectID(&place, static_cast<uint16_t>(fileCode), region, candidate->index, 0, "", 0);
        bool resident = false;
        // A resident object must not be deleted here. Any other was made for this call, and each
        // way out of the loop body below has to delete it.
        CSkyObject* object = getSkyObject(&place, &resident);
        if (!object) continue;
        if (byIndex && !SearchFilterTest(nullptr, object, this)) {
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
        if (searchCatalogNumber_ != 0)
            number = candidate->number;
        else if (searchName_ && (*searchName_ || listAllMatches_))
            name = candidate->name ? candidate->name : "";
        count += addSearchResult(ids, count, static_cast<uint16_t>(fileCode), region, candidate->index, number,
                                 name ? name : "", static_cast<uint8_t>(CSkyObject::getType(object)));
        if (!resident) delete object;
    }
    // Takes found, not count, so entries that gave no result are freed too. The loop reads
    // candidate names, so this must come after it.
    FreeIndexResults(candidates.get(), found);
    return count;
}

// The name is cleared first, since a leftover one would be accepted as an alternative to the
// number. The number goes back to 0 so that a later search does not inherit it; the other limits
// stay in force.
int CSkyDatabase::searchByCatalogNumber(int64_t number, int fileCode, SkyObjectID* ids, int maximum)
{
    searchName_ = nullptr;
    localizedNameSearch_ = false;
    searchCatalogNumber_ = number;
    const int count = search(fileCode, ids, maximum);
    searchCatalogNumber_ = 0;
    return count;
}

// text is borrowed for the call and dropped afterwards, so the filter keeps no pointer to it.
// localizedNameSearch_ is switched off at the end and has to be set again before each localized
// search.
int CSkyDatabase::searchByName(const char* text, int fileCode, SkyObjectID* ids, int maximum)
{
    searchCatalogNumber_ = 0;
    searchName_ = text;
    const int count = search(fileCode, ids, maximum);
    searchName_ = nullptr;
    localizedNameSearch_ = false;
    return count;
}
