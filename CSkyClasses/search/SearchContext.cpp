/*
 * Runs catalogue searches and sorts against a chart through one context record per thread. The
 * entry points place the chart, the database and, for sorts, the sort type in that record with a
 * ScopedSearchContext; the database search or qsort then runs, and the old values return when the
 * scope ends. During a sort, CompareSkyObjectRecords reads the record back, since qsort passes it
 * nothing but two elements. Name and number sorts read the records alone, while the other keys
 * need the objects loaded and, where they have no direction yet, computed by the chart.
 */
#include "SearchContext.h"

#include "CatalogNumbers.h"
#include "CMeteorShower.h"
#include "Constellations.h"
#include "CPlanet.h"
#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "CSkyObject.h"
#include "SkyMath.h"
#include "SkyObjects.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

thread_local SearchContext gContext;

// Astronomical units in one parsec, 648000 / pi.
constexpr double kParsecInAU = 206264.80624714843;
// Peak solar longitudes are measured from 280.46 degrees, the Sun's longitude at the start of the
// year, so that showers sort in calendar order.
constexpr double kMeteorYearStart = -4.89495042014206;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The object's direction as a unit vector; false when it has none.
bool UnitDirection(CSkyObject* object, Vector3* u)
{
    double p[3];
    object->getPosition(p);
    *u = Vector3{p[0], p[1], p[2]};
    // A NaN or infinite component counts as no direction, and so does a zero vector, whose length
    // fails the test below.
    if (!std::isfinite(u->x) || !std::isfinite(u->y) || !std::isfinite(u->z)) return false;
    return VectorNormalize(u) > 0.0;
}

// The sort key of one object; NaN when it has none.
double SortKey(CSkyObject* object, int type, const SearchContext& context)
{
    Vector3 u{};
    const bool direction = UnitDirection(object, &u);
    switch (type) {
    // Magnitudes grow as objects get fainter, so ascending order already puts the brightest first.
    case 4: return object->getMagnitude();
    case 5: {
        const double distance = object->getDistance();
        // Distances of objects other than planets are scaled by AU per parsec, so that both kinds
        // compare in one unit.
        return AsPlanet(object) ? distance : distance * kParsecInAU;
    }
    case 6:
    // Wrapping after the subtraction starts the order at the zero point: with raZero 6.0, a right
    // ascension of 6.1 gives 0.1 and one of 0.1 gives about 0.38, so it follows instead of
    // leading.
    case 13: return direction ? NormalizeAngle2Pi(Atan2Positive(u.y, u.x) - context.raZero) : kNaN;
    // The clamp keeps asin from returning NaN when rounding leaves z just above 1. The minus sign
    // turns ascending keys into northernmost first: +30 degrees gives -0.52 and -30 degrees gives
    // 0.52.
    case 7: return direction ? -std::asin(std::fmax(-1.0, std::fmin(1.0, u.z))) : kNaN;
    case 8:
    case 9: {
        if (!direction || !context.chart) return kNaN;
        Vector3 h;
        context.chart->fundamentalToHorizon(&u, &h);
        if (type == 8) return Atan2Positive(h.y, h.x);
        return -std::asin(std::fmax(-1.0, std::fmin(1.0, h.z)));
    }
    case 10: return direction ? GetConstellationAtPosition(&u) : kNaN;
    case 11:
    case 12: return context.chart ? context.chart->riseSetTimeForNight(object, type == 11 ? -1 : 1, 0.0) : kNaN;
    case 14:
        // In degrees, a peak at 283 becomes 2.54 and one at 140 becomes 219.54, so the shower just
        // after the start of the year sorts first.
        if (CMeteorShower* shower = AsMeteorShower(object))
            return NormalizeAngle2Pi(shower->getPeakSolarLongitude() + kMeteorYearStart);
        return 0.0;
    default: return kNaN;
    }
}

int CompareKeys(double a, double b)
{
    if (std::isnan(a) || std::isnan(b) || a == b) return 0;
    return a < b ? -1 : 1;
}

// The length limit keeps the comparison inside the name field even if no terminator fits in it.
int CompareNames(const SkyObjectID* a, const SkyObjectID* b) { return strncmp(a->name, b->name, sizeof a->name); }

// An object of the record, computed with the context's chart when it has no direction yet.
struct LoadedObject {
    CSkyObject* object = nullptr;
    // Filled in by getSkyObject: a resident object stays with the database, any other is owned
    // here and deleted by the destructor.
    bool resident = false;
    LoadedObject(const SkyObjectID* id, const SearchContext& context)
    {
        if (context.database) object = context.database->getSkyObject(id, &resident);
        Vector3 u;
        if (object && context.chart && !UnitDirection(object, &u)) context.chart->computeObject(object);
    }
    ~LoadedObject()
    {
        if (!resident) delete object;
    }
    // A copy would delete the same object twice.
    LoadedObject(const LoadedObject&) = delete;
    LoadedObject& operator=(const LoadedObject&) = delete;
};

}  // namespace

SearchContext& CurrentSearchContext() { return gContext; }

ScopedSearchContext::ScopedSearchContext(CSkyMechanics* chart, CSkyDatabase* database, int sortType) : saved_(gContext)
{
    gContext.chart = chart;
    gContext.database = database;
    // The default of -1 leaves the thread's sort type alone, which is what the searches use.
    if (sortType >= 0) gContext.sortType = sortType;
}

ScopedSearchContext::~ScopedSearchContext()
{
    // Restored field by field, leaving out raZero, so a zero point set inside the scope survives
    // it.
    gContext.chart = saved_.chart;
    gContext.database = saved_.database;
    gContext.sortType = saved_.sortType;
}

void SetSortRightAscensionZero(double radians) { gContext.raZero = radians; }

int CompareCatalogNumbers(int64_t a, int64_t b)
{
    if (a == b) return 0;
    int codeA = 0, codeB = 0;
    int64_t numberA = 0, numberB = 0;
    SplitCatalogNumber(a, &codeA, &numberA);
    SplitCatalogNumber(b, &codeB, &numberB);
    if (codeA != codeB) return codeA < codeB ? -1 : 1;
    if (numberA != numberB) return numberA < numberB ? -1 : 1;
    return 0;
}

int CompareSkyObjectRecords(const void* left, const void* right)
{
    const auto* a = static_cast<const SkyObjectID*>(left);
    const auto* b = static_cast<const SkyObjectID*>(right);
    const SearchContext& context = gContext;
    const int type = context.sortType;
    switch (type) {
    case 1: return CompareNames(a, b);
    case 2: return CompareCatalogNumbers(a->catalogNumber, b->catalogNumber);
    case 3: {
        // Number 0 means no catalogue number; such records follow the numbered ones and are
        // ordered among themselves by name.
        const bool hasA = a->catalogNumber != 0, hasB = b->catalogNumber != 0;
        if (hasA != hasB) return hasA ? -1 : 1;
        const int byNumber = CompareCatalogNumbers(a->catalogNumber, b->catalogNumber);
        return byNumber != 0 ? byNumber : CompareNames(a, b);
    }
    default: break;
    }
    // Returns before any object is loaded, because from here on each comparison loads both objects
    // and releases them on return.
    if (type < 4 || type > 14) return 0;
    LoadedObject objectA(a, context);
    LoadedObject objectB(b, context);
    if (!objectA.object) return -1;  // also when neither loads: the left one first
    if (!objectB.object) return 1;
    return CompareKeys(SortKey(objectA.object, type, context), SortKey(objectB.object, type, context));
}

int SearchDataFile(CSkyMechanics* chart, CSkyDatabase* database, int fileCode, SkyObjectID* ids, int maximum)
{
    if (!database) return 0;
    ScopedSearchContext scope(chart, database);
    return database->search(fileCode, ids, maximum);
}

int SearchAllDataFiles(CSkyMechanics* chart, CSkyDatabase* database, SkyObjectID* ids, int maximum)
{
    if (!database || !ids) return 0;
    ScopedSearchContext scope(chart, database);
    // The conditions below test whether the query's range overlaps each file's types: 5 to 15
    // reaches both star files and the deep-sky file.
    const int a = database->typeMin, b = database->typeMax;
    int count = 0;
    if (b >= kTypePlanet && a <= kTypeSatellite)
        count += database->search(kSolarSystemFile, ids + count, maximum - count);
    if (b > 0 && a < 10) {
        // Each file appends behind the IDs already found and gets only the room left: with a
        // maximum of 100 and 30 found, it writes from ids + 30 and may add 70.
        count += database->search(kStarsFile, ids + count, maximum - count);
        count += database->search(kTychoStarsFile, ids + count, maximum - count);
    }
    if (b > 10 && a < 30) count += database->search(kDeepSkyFile, ids + count, maximum - count);
    return count;
}

void SortSkyObjectIDs(CSkyMechanics* chart, CSkyDatabase* database, void* records, int count, size_t recordSize,
                      int sortType)
{
    // A record smaller than a SkyObjectID would make the comparison read past its end.
    if (sortType == 0 || !records || count < 2 || recordSize < sizeof(SkyObjectID)) return;
    ScopedSearchContext scope(chart, database, sortType);
    std::qsort(records, static_cast<size_t>(count), recordSize, CompareSkyObjectRecords);
}

void SortSkyObjectIDArray(CSkyMechanics* chart, CSkyDatabase* database, SkyObjectID* ids, int count, int sortType)
{
    SortSkyObjectIDs(chart, database, ids, count, sizeof(SkyObjectID), sortType);
}
