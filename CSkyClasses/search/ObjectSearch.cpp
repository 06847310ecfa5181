/*
 * Runs catalogue searches for an observer and sorts the objects found. Each search locks the
 * catalogues, wraps the observer in a view and hands it to the database, which asks the view for
 * computed copies and for directions in other frames. The view builds its sky only when one is
 * needed and reuses it for the rest of the search. Sorting computes one key per object up front
 * through the same kind of view, then orders positions rather than records, so that comparisons
 * read no catalogue and larger records can carry an id at their start.
 */
#include "ObjectSearch.h"

#include "CatalogNumbers.h"
#include "CMeteorShower.h"
#include "Constellations.h"
#include "CPlanet.h"
#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "CSkyObject.h"
#include "ObserverSky.h"
#include "ObserverState.h"
#include "SkyConstants.h"
#include "SkyMath.h"
#include "SkyObjects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>

namespace {

// Peak solar longitudes are measured from 280.46 degrees, the Sun's longitude at the start of the
// year, so that showers sort in calendar order.
constexpr double kMeteorYearStart = -4.89495042014206;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The search's view of an observer: a sky of its own, made when the search first needs a place,
// where each object tested is a fresh copy brought to the observer's instant (the catalogue's
// object is never written). A search that reads no place (a number or name alone) makes none.
class ObserverView : public SearchObserver {
public:
    explicit ObserverView(const ObserverState& observer) : observer_(observer) {}
    // The copy lives in one slot, so the returned pointer is good only until the next call or the
    // end of the view. When no copy can be made the object itself comes back, not computed.
    CSkyObject* computed(CSkyObject* object) override
    {
        copy_.reset(object ? CopySkyObject(object) : nullptr);
        if (!copy_) return object;
        mechanics().computeObject(copy_.get());
        return copy_.get();
    }
    Vector3 toEquatorial(const Vector3& direction) const override
    {
        Vector3 out{};
        mechanics().fundamentalToEquatorial(&direction, &out);
        return out;
    }
    Vector3 toHorizon(const Vector3& direction) const override
    {
        Vector3 out{};
        mechanics().fundamentalToHorizon(&direction, &out);
        return out;
    }
    double longitude() const override { return observer_.longitude(); }
    double latitude() const override { return observer_.latitude(); }
    CSkyMechanics& mechanics() const
    {
        if (!sky_) sky_ = std::make_unique<ObserverSky>(observer_);
        return sky_->mechanics();
    }

private:
    // Held by reference: the observer must outlive the view.
    const ObserverState& observer_;
    mutable std::unique_ptr<ObserverSky> sky_;
    std::unique_ptr<CSkyObject> copy_;
};

// An observer view whose search can be called off: once the flag is set every object is given
// the filter without a place (a blank star), which no test of place, horizon or time window
// passes, so the walk over the remaining records ends without testing them.
class CancellableObserverView : public ObserverView {
public:
    CancellableObserverView(const ObserverState& observer, const std::atomic<bool>* cancelled)
        : ObserverView(observer), cancelled_(cancelled)
    {}
    // The blank star is made once and never computed. If it cannot be made, the object is computed
    // as usual, so calling off then takes effect only between files.
    CSkyObject* computed(CSkyObject* object) override
    {
        if (cancelled_ && cancelled_->load(std::memory_order_relaxed)) {
            if (!blank_) blank_.reset(CreateSkyObject(kTypeStar));
            if (blank_) return blank_.get();
        }
        return ObserverView::computed(object);
    }
    bool cancelled() const { return cancelled_ && cancelled_->load(std::memory_order_relaxed); }

private:
    const std::atomic<bool>* cancelled_;
    std::unique_ptr<CSkyObject> blank_;
};

// The object's direction as a unit vector; false when it has none.
bool UnitDirection(CSkyObject* object, Vector3* u)
{
    double p[3];
    object->getPosition(p);
    *u = Vector3{p[0], p[1], p[2]};
    if (!std::isfinite(u->x) || !std::isfinite(u->y) || !std::isfinite(u->z)) return false;
    return VectorNormalize(u) > 0.0;
}

// The sort key of one object (computed for the observer when there is one); NaN when it has none.
double SortKey(CSkyObject* object, const SortOrder& order, ObserverView* view)
{
    const int type = order.type;
    // The night's event is searched on a copy of its own, without computed(), and needs an
    // observer; without one the object has no key and sorts last.
    if (type == 11 || type == 12) {
        if (!view) return kNaN;
        std::unique_ptr<CSkyObject> copy(CopySkyObject(object));
        return copy ? view->mechanics().riseSetTimeForNight(copy.get(), type == 11 ? -1 : 1, 0.0) : kNaN;
    }
    if (view) object = view->computed(object);
    Vector3 u{};
    const bool direction = UnitDirection(object, &u);
    switch (type) {
    case 4: return object->getMagnitude();
    case 5: {
        // Planets give AU and the others parsecs; both are brought to AU so that they sort on one
        // scale.
        const double distance = object->getDistance();
        return AsPlanet(object) ? distance : distance * kAUPerParsec;
    }
    case 6:
    // Measured from raZero, which sorts first. With raZero at 6h, an object at 7h gets 1h and one
    // at 5h gets 23h, at the end of the list.
    case 13: return direction ? NormalizeAngle2Pi(Atan2Positive(u.y, u.x) - order.raZero) : kNaN;
    // Negated so that the greatest declination comes first: +60 degrees gives -1.05, ahead of +10
    // degrees at -0.17. Altitude below is treated the same way.
    case 7: return direction ? -std::asin(std::fmax(-1.0, std::fmin(1.0, u.z))) : kNaN;
    case 8:
    case 9: {
        if (!direction || !view) return kNaN;
        const Vector3 h = view->toHorizon(u);
        if (type == 8) return Atan2Positive(h.y, h.x);
        return -std::asin(std::fmax(-1.0, std::fmin(1.0, h.z)));
    }
    case 10: return direction ? GetConstellationAtPosition(&u) : kNaN;
    case 14:
        // A peak at 283 degrees becomes 2.54 and sorts early; one at 140 becomes -140.46, wrapped
        // to 219.54. An object that is not a shower gets 0.
        if (CMeteorShower* shower = AsMeteorShower(object))
            return NormalizeAngle2Pi(shower->getPeakSolarLongitude() + kMeteorYearStart);
        return 0.0;
    default: return kNaN;
    }
}

int CompareNames(const SkyObjectID& a, const SkyObjectID& b) { return strncmp(a.name, b.name, sizeof a.name); }

bool KeyedSort(int type) { return type >= 4 && type <= 14; }

}  // namespace

std::vector<SkyObjectID> SearchCatalogFile(const CSkyDatabase& database, const SearchQuery& query,
                                           const ObserverState& observer, int fileCode, int maximum)
{
    // Taken before the view is made, so the view is also destroyed while the lock is held.
    auto lock = database.lockCatalogs();  // the observer's sky reads the catalogues too
    ObserverView view(observer);
    return database.findObjects(query, fileCode, maximum, &view);
}

std::vector<SkyObjectID> SearchAllCatalogFiles(const CSkyDatabase& database, const SearchQuery& query,
                                               const ObserverState& observer, int maximum,
                                               const std::atomic<bool>* cancelled)
{
    auto lock = database.lockCatalogs();
    CancellableObserverView view(observer, cancelled);
    std::vector<SkyObjectID> ids;
    auto add = [&](int fileCode) {
        // maximum covers all the files together, so each file gets only the room the earlier ones
        // left. Once called off, later files are skipped and the ids found so far are still
        // returned.
        const int room = maximum - static_cast<int>(ids.size());
        if (room <= 0 || view.cancelled()) return;
        const std::vector<SkyObjectID> found = database.findObjects(query, fileCode, room, &view);
        ids.insert(ids.end(), found.begin(), found.end());
    };
    const int a = query.typeMin, b = query.typeMax;
    if (b >= kTypePlanet && a <= kTypeSatellite) add(kSolarSystemFile);
    // A file is read when the wanted types overlap its own: the range 1 to 9 reads both star files
    // but not the deep sky file, while 5 to 12 reads all three.
    if (b > 0 && a < 10) {
        add(kStarsFile);
        add(kTychoStarsFile);
    }
    if (b > 10 && a < 30) add(kDeepSkyFile);
    return ids;
}

std::vector<SkyObjectID> SearchText(const CSkyDatabase& database, const SearchQuery& query,
                                    const ObserverState& observer, const char* text, int maximum)
{
    auto lock = database.lockCatalogs();
    ObserverView view(observer);
    return database.findByText(query, text, maximum, &view);
}

// Orders by catalogue code first and by the number within it second, whatever order the packed
// values would give.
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

// Computes the keys once, as a place or a rise time is too costly for every comparison. Key i
// belongs to ids[i], and ids is only pointed to, so it must stay unchanged while the order is in
// use.
SkyObjectOrder::SkyObjectOrder(const CSkyDatabase& database, const ObserverState* observer, const SkyObjectID* ids,
                               size_t count, SortOrder order)
    : ids_(ids), order_(order)
{
    if (!KeyedSort(order.type)) return;
    auto lock = database.lockCatalogs();
    std::unique_ptr<ObserverView> view(observer ? new ObserverView(*observer) : nullptr);
    keys_.resize(count);
    for (size_t i = 0; i < count; i++) {
        bool resident = false;
        CSkyObject* object = database.getSkyObject(&ids[i], &resident);
        if (!object) {
            keys_[i].rank = 0;
            continue;
        }
        const double value = SortKey(object, order, view.get());
        if (!resident) delete object;
        // NaN would break the strict ordering std::sort requires, so it becomes a rank: objects
        // not found come first (0), then those with a key (1), then those without (2).
        keys_[i].rank = std::isnan(value) ? 2 : 1;
        keys_[i].value = std::isnan(value) ? 0.0 : value;
    }
}

bool SkyObjectOrder::operator()(size_t a, size_t b) const
{
    int byType = 0;
    const SkyObjectID& x = ids_[a];
    const SkyObjectID& y = ids_[b];
    switch (order_.type) {
    case 1: byType = CompareNames(x, y); break;
    case 2: byType = CompareCatalogNumbers(x.catalogNumber, y.catalogNumber); break;
    case 3: {
        const bool hasX = x.catalogNumber != 0, hasY = y.catalogNumber != 0;
        // Records with a number come before those without; equal numbers fall back to the name.
        if (hasX != hasY) return hasX;
        byType = CompareCatalogNumbers(x.catalogNumber, y.catalogNumber);
        if (byType == 0) byType = CompareNames(x, y);
        break;
    }
    default:
        if (KeyedSort(order_.type)) {
            const Key& p = keys_[a];
            const Key& q = keys_[b];
            if (p.rank != q.rank) return p.rank < q.rank;
            if (p.rank == 1 && p.value != q.value) return p.value < q.value;
        }
        break;
    }
    if (byType != 0) return byType < 0;
    // Makes no two different positions equal, so std::sort keeps ties in their given order.
    return a < b;  // the order given
}

void SortSkyObjectRecords(const CSkyDatabase& database, const ObserverState* observer, void* records, size_t count,
                          size_t recordSize, SortOrder order)
{
    // A SkyObjectID must stand at the start of each record; smaller records are left as they are.
    if (order.type == 0 || !records || count < 2 || recordSize < sizeof(SkyObjectID)) return;
    auto* bytes = static_cast<unsigned char*>(records);
    std::vector<SkyObjectID> ids(count);
    for (size_t i = 0; i < count; i++) std::memcpy(&ids[i], bytes + i * recordSize, sizeof(SkyObjectID));
    std::vector<size_t> positions(count);
    std::iota(positions.begin(), positions.end(), size_t{0});
    // The order points into ids, which therefore has to live until the sort ends.
    std::sort(positions.begin(), positions.end(), SkyObjectOrder(database, observer, ids.data(), count, order));
    // Built in a second buffer, since writing in place would overwrite records still to be moved.
    // Positions 2, 0, 1 put the third record first, with all its bytes.
    std::vector<unsigned char> sorted(count * recordSize);
    for (size_t i = 0; i < count; i++)
        std::memcpy(sorted.data() + i * recordSize, bytes + positions[i] * recordSize, recordSize);
    std::memcpy(bytes, sorted.data(), sorted.size());
}

void SortSkyObjectIDs(const CSkyDatabase& database, const ObserverState* observer, SkyObjectID* ids, size_t count,
                      SortOrder order)
{
    SortSkyObjectRecords(database, observer, ids, count, sizeof(SkyObjectID), order);
}

std::vector<SkyObjectID> SortedSkyObjectIDs(const CSkyDatabase& database, const ObserverState* observer,
                                            std::vector<SkyObjectID> ids, SortOrder order)
{
    SortSkyObjectIDs(database, observer, ids.data(), ids.size(), order);
    return ids;
}
