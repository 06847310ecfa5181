// Searches that start from what a user types: free text, a bare number, and the designations
// that carry a position (GAIA source identifiers, SDSS and 2MASS names).
#include "CSkyDatabase.h"

#include "CatalogNumbers.h"
#include "CSkyDataFile.h"
#include "CSkyDataRegion.h"
#include "CSkyObject.h"
#include "DeepSkyDesignations.h"
#include "EngineStrings.h"
#include "SkyConstants.h"
#include "SkyMath.h"
#include "SkyObjects.h"

#include <chealpix.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int kMaxDesignations = 16;
constexpr int kMaxPositionHits = 16;
// GAIA source identifiers carry their HEALPix level-12 pixel (nside 4096) above bit 35.
constexpr int64_t kGAIAPixelDivisor = 34359738368;  // 2^35
constexpr long kGAIANside = 4096;
constexpr double kGAIARadius = kPi / 2048;  // 316.40625 arcseconds, about one pixel

// Passed through scanRegions as the opaque context pointer. The number is the whole packed value
// with its catalogue code, because it is compared with what GetObjectCatalogNumbers returns.
struct PositionSearch {
    Vector3 direction;
    double radius;
    int64_t number;
};

// Regions whose angular extent, seen from the Sun, comes within the radius of the direction;
// objects carrying exactly the number.
bool PositionSearchTest(CSkyDataRegion* region, CSkyObject* object, void* context)
{
    // The scan calls this for regions and for objects: a non-null region asks whether to look
    // inside it, otherwise the object is judged. The direction and radius only narrow the regions;
    // an object is accepted by its number alone.
    const auto* search = static_cast<const PositionSearch*>(context);
    if (region) {
        if (region->identifier() == 0) return true;
        Vector3 centre;
        region->getCenter(centre);
        const double half = region->getDiagonal() / 2.0;
        const double distance = VectorNormalize(&centre);  // the separation is between unit vectors
        // This also keeps the ratio below 1 for the asin that follows and avoids dividing by a
        // zero distance.
        if (distance <= half) return true;  // the region surrounds the Sun
        // With half 1 and distance 2, asin gives 30 degrees, so directions within 60 degrees plus
        // the radius are accepted.
        return AngularSeparation(&search->direction, &centre) < 2.0 * std::asin(half / distance) + search->radius;
    }
    int64_t numbers[16];
    const int n = GetObjectCatalogNumbers(object, numbers, 16);
    for (int i = 0; i < n; i++)
        if (numbers[i] == search->number) return true;
    return false;
}

bool AllDigits(const char* text)
{
    // Null and empty text count as not numeric, and so does anything with a sign or a blank, such
    // as "-5".
    if (!text || !*text) return false;
    for (const char* c = text; *c; c++)
        if (*c < '0' || *c > '9') return false;
    return true;
}

}  // namespace

// Turns the identifier itself into a direction, then scans two files in turn for an object
// carrying exactly that identifier. Returns the number of ids filled, or 0 when the catalogue code
// has no position encoded in its number.
int CSkyDatabase::searchPosition(int64_t value, SkyObjectID* ids, int maximum) const
{
    if (!ids || maximum <= 0) return 0;
    auto lock = lockCatalogs();
    int code = 0;
    int64_t number = 0;
    SplitCatalogNumber(value, &code, &number);

    PositionSearch search{{0, 0, 0}, 0.0, value};
    int files[2];
    if (code == kCatalogGAIA) {
        double theta = 0.0, phi = 0.0;
        // The integer division drops the low 35 bits: 5 * 2^35 + 7 gives pixel 5. The nested
        // numbering scheme must match the one the identifiers use.
        pix2ang_nest64(kGAIANside, number / kGAIAPixelDivisor, &theta, &phi);
        // HEALPix theta is measured from the north pole, so latitude is its complement: theta 0
        // becomes +90 degrees.
        SphericalToCartesian(&search.direction, phi, kHalfPi - theta, 1.0);
        search.radius = kGAIARadius;
        files[0] = kGAIAStarsFile;
        files[1] = kGAIAExtensionFile;
    } else if (code == kCatalogSDSS || code == kCatalog2MASS) {
        // HHMMSSss, a sign digit (1 north), DDMMSSs.
        const int64_t hours = number / 100000000000000LL;
        // For example, 1234567811234567 splits into 12 h 34 m, seconds 5678 (56.78 s), sign digit
        // 1, then 12 degrees 34 minutes and 567 (56.7 arcseconds). Hence the divisors 360000 and
        // 36000 below, which include the hundredths and tenths.
        const int64_t minutes = number / 1000000000000LL % 100;
        const int64_t seconds = number / 100000000LL % 10000;
        const int64_t degrees = number / 100000 % 100;
        const int64_t arcminutes = number / 1000 % 100;
        const int64_t arcseconds = number % 1000;
        // The last eight digits start with the sign digit: 11234567 is north, while 01234567 falls
        // below ten million and is south.
        const bool south = number % 100000000LL < 10000000LL;
        const double ra = (hours + minutes / 60.0 + seconds / 360000.0) * 15.0 * kDegToRad;
        double dec = (degrees + arcminutes / 60.0 + arcseconds / 36000.0) * kDegToRad;
        // The sign is applied after the parts are summed, so a declination such as -00 30 00 keeps
        // its south sign although its degrees are zero.
        if (south) dec = -dec;
        SphericalToCartesian(&search.direction, ra, dec, 1.0);
        search.radius = kArcsecToRad;
        files[0] = kDeepSkyFile;
        files[1] = kGalaxyExtensionFile;
    } else {
        return 0;
    }

    // The hits array bounds the result as well, so a maximum of 100 still yields at most 16 ids.
    const int limit = std::min(maximum, kMaxPositionHits);
    CIndexEntry* hits[kMaxPositionHits];
    for (int fileCode : files) {
        CSkyDataFile* file = getDataFile(fileCode);
        if (!file) continue;
        const int found = file->scanRegions(nullptr, PositionSearchTest, &search, hits, limit);
        for (int i = 0; i < found; i++) {
            SkyObjectID& id = ids[i];
            id.file = static_cast<uint16_t>(fileCode);
            id.region = static_cast<uint32_t>(hits[i]->region);
            id.index = hits[i]->index;
            // The id carries the identifier that was searched for, whatever other numbers the
            // object has.
            id.catalogNumber = value;
            id.name[0] = '\0';
        }
        // The entries are read in the loop above, so they can be released only after the ids are
        // filled.
        FreeIndexResults(hits, found);
        // The second file is scanned only when the first is absent or has no match.
        if (found > 0) return found;
    }
    return 0;
}

// Tries a bare number as a designation in one catalogue after another and collects the matches.
// The order of the searches decides which results get the space when maximum is small.
int CSkyDatabase::searchNumber(const SearchQuery& query, SearchObserver* observer, int64_t n, SkyObjectID* ids,
                               int maximum) const
{
    if (!ids || maximum <= 0) return 0;
    // Works on a copy, so the caller's filters still apply while the name is cleared and the
    // caller's query stays unchanged.
    SearchQuery byNumber = query;
    byNumber.name.reset();
    byNumber.localizedNames = false;
    int count = 0;
    auto searchIn = [&](int64_t number, int fileCode) {
        // A zero number is skipped, and once the output is full the remaining calls do nothing.
        if (number == 0 || count >= maximum) return;
        byNumber.catalogNumber = number;
        count += searchFile(byNumber, observer, fileCode, ids + count, maximum - count);
    };
    searchIn(MakeCatalogNumber(kCatalogPlain, n), kSolarSystemFile);

    char text[32];
    // The catalogue parsers take text, so the number is written back as decimal digits.
    snprintf(text, sizeof text, "%" PRId64, n);
    const int64_t starNumbers[] = {ParseHRNumber(text),
                                   ParseHDNumber(text),
                                   ParseSAONumber(text),
                                   ParseHIPNumber(text),
                                   ParseADSNumber(text),
                                   ParseDiscovererNumber(text),
                                   ParseVariableStarText(text, true)};
    for (int64_t number : starNumbers) {
        searchIn(number, kStarsFile);
        searchIn(number, kUserObjectFile);
    }
    const int64_t deepSkyNumbers[] = {ParseMessierNumber(text), ParseCaldwellNumber(text), ParseNGCNumber(text),
                                      ParseICNumber(text),      ParseLBNNumber(text),      ParseLDNNumber(text),
                                      ParseUGCNumber(text),     ParseUGCANumber(text),     ParsePGCNumber(text),
                                      ParseArpNumber(text),     ParseMarkarianNumber(text)};
    for (int64_t number : deepSkyNumbers) searchIn(number, kDeepSkyFile);
    return count;
}

// Runs from the most direct reading of the text to the more specific ones: bare number, names of
// constellations, solar system objects and stars, star designations, deep sky names, deep sky
// designations. Results are appended to ids in that order.
int CSkyDatabase::searchText(const SearchQuery& query, SearchObserver* observer, const char* text, SkyObjectID* ids,
                             int maximum) const
{
    if (!text || !ids || maximum <= 0) return 0;
    int total = 0;
    int last = 0;  // found by the search just before
    auto room = [&] { return maximum - total; };
    // Later stages run only while the latest search found fewer than the room still left. With
    // maximum 10, a first search finding 4 leaves room 6 and goes on; one finding 5 leaves room 5
    // and stops.
    auto append = [&](int found) {
        last = found;
        total += found;
    };

    if (AllDigits(text)) {
        // strtoll saturates at the largest 64-bit value for longer digit runs. If the number is 0
        // or matches nothing, the digits are still tried as a name and as a designation below.
        const int64_t n = strtoll(text, nullptr, 10);
        if (n != 0) {
            const int found = searchNumber(query, observer, n, ids, maximum);
            if (found > 0) return found;
        }
    }

    // The steps' own queries: by name (localized as the first step sets it, English after it) and
    // by catalogue number.
    SearchQuery byName = query;
    byName.catalogNumber = 0;
    byName.name = text;
    byName.localizedNames = false;
    SearchQuery byNumber = query;
    byNumber.name.reset();
    byNumber.localizedNames = false;
    // Both step lambdas write at ids + total, so each result has to go through append before the
    // next step runs, or it would be overwritten.
    auto nameStep = [&](const SearchQuery& q, int fileCode) {
        return searchFile(q, observer, fileCode, ids + total, room());
    };
    auto numberStep = [&](int64_t number, int fileCode) {
        byNumber.catalogNumber = number;
        return searchFile(byNumber, observer, fileCode, ids + total, room());
    };

    const bool english = GetEngineLanguage() == 0;
    // The length is in bytes. A one-character text skips the name searches but can still be parsed
    // as a designation.
    const bool names = strlen(text) >= 2;
    if (names) {
        SearchQuery firstName = byName;
        firstName.localizedNames = !english;
        append(nameStep(firstName, kConstellationsFile));
        if (last < room()) {
            append(nameStep(byName, kSolarSystemFile));
            // In other languages the solar system file is searched twice: first by English names,
            // then by localized names limited to types 30 and 31.
            if (!english) {
                SearchQuery localizedPlanets = byName;
                localizedPlanets.typeMin = 30;
                localizedPlanets.typeMax = 31;
                localizedPlanets.localizedNames = true;
                append(nameStep(localizedPlanets, kSolarSystemFile));
            }
        }
        if (last < room()) {
            append(nameStep(byName, kStarsFile));
            append(nameStep(byName, kTychoStarsFile));
            append(nameStep(byName, kUserObjectFile));
        }
    }

    if (last < room()) {
        int64_t values[kMaxDesignations];
        const int n = ParseStarDesignation(text, 0, values, kMaxDesignations);
        // One text can parse into several designations, and each is tried in every star file. GAIA
        // values get a further search by the position inside the identifier.
        for (int i = 0; i < n; i++) {
            append(numberStep(values[i], kStarsFile));
            append(numberStep(values[i], kTychoStarsFile));
            append(numberStep(values[i], kUserObjectFile));
            int code = 0;
            int64_t number = 0;
            SplitCatalogNumber(values[i], &code, &number);
            if (code == kCatalogGAIA) append(searchPosition(values[i], ids + total, room()));
        }
    }

    // Deep sky names come after the star designations, so star matches take their places in ids
    // first.
    if (names && last < room()) append(nameStep(byName, kDeepSkyFile));

    if (last < room()) {
        int64_t values[kMaxDesignations];
        const int n = ParseDeepSkyDesignation(text, 0, values, kMaxDesignations);
        for (int i = 0; i < n; i++) {
            append(numberStep(values[i], kDeepSkyFile));
            append(numberStep(values[i], kGalaxyExtensionFile));
            int code = 0;
            int64_t number = 0;
            SplitCatalogNumber(values[i], &code, &number);
            // These two codes are the ones whose numbers searchPosition can decode into right
            // ascension and declination.
            if (code == kCatalogSDSS || code == kCatalog2MASS) append(searchPosition(values[i], ids + total, room()));
        }
    }
    return total;
}

namespace {

// Allocates maximum entries up front, lets the search fill them, then shrinks to the returned
// count. A negative maximum gives an empty vector, and the searches return 0 for it before
// touching the buffer.
template <typename Search>
std::vector<SkyObjectID> Collect(int maximum, Search search)
{
    std::vector<SkyObjectID> ids(static_cast<size_t>(std::max(maximum, 0)));
    ids.resize(static_cast<size_t>(std::max(search(ids.data()), 0)));
    return ids;
}

}  // namespace

// The caller supplies the query here, while searchByText takes the filters from the searchQuery_
// member.
std::vector<SkyObjectID> CSkyDatabase::findByText(const SearchQuery& query, const char* text, int maximum,
                                                  SearchObserver* observer) const
{
    return Collect(maximum, [&](SkyObjectID* ids) { return searchText(query, observer, text, ids, maximum); });
}

std::vector<SkyObjectID> CSkyDatabase::findByAnyNumber(const SearchQuery& query, int64_t number, int maximum,
                                                       SearchObserver* observer) const
{
    return Collect(maximum, [&](SkyObjectID* ids) { return searchNumber(query, observer, number, ids, maximum); });
}

// Takes the packed value including its catalogue code, not the bare GAIA, SDSS or 2MASS number.
std::vector<SkyObjectID> CSkyDatabase::findByPosition(int64_t number, int maximum) const
{
    return Collect(maximum, [&](SkyObjectID* ids) { return searchPosition(number, ids, maximum); });
}

// Uses the filters currently held in searchQuery_ and reports to no observer; the caller owns ids,
// which must have space for maximum entries.
int CSkyDatabase::searchByText(const char* text, SkyObjectID* ids, int maximum)
{
    return searchText(searchQuery_, nullptr, text, ids, maximum);
}

int CSkyDatabase::searchByNumber(int64_t number, SkyObjectID* ids, int maximum)
{
    return searchNumber(searchQuery_, nullptr, number, ids, maximum);
}

int CSkyDatabase::searchByPosition(int64_t number, SkyObjectID* ids, int maximum)
{
    return searchPosition(number, ids, maximum);
}
