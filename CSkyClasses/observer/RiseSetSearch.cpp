#include "RiseSetSearch.h"

#include "Calendars.h"
#include "CPlanet.h"
#include "CSkyMechanics.h"
#include "CSkyObject.h"
#include "Reductions.h"
#include "SkyConstants.h"
#include "SkyObjects.h"

#include <array>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// The places an interpolated search runs on stand half a day apart, at 0h and 12h UT.
constexpr double kNodeStep = 0.5;
// The iteration on the interpolated places is cheap: it may take more steps and stop finer.
constexpr int kInterpolatedEvaluations = 8;
constexpr double kInterpolatedTolerance = kEventTolerance / 10.0;

// The object's copy computed in the search's sky moved to the date; its apparent direction as
// right ascension and declination of date.
struct ObjectInSky {
    ObserverSky* sky;
    CSkyObject* object;
};

void ObjectInSkyRaDecAt(double* ra, double* dec, void* context, double jd)
{
    auto* c = static_cast<ObjectInSky*>(context);
    c->sky->setJulianDate(jd);
    CSkyObject* copy = c->sky->compute(c->object);
    double p[3] = {0, 0, 0};
    if (copy) copy->getPosition(p);
    const Vector3 direction = {p[0], p[1], p[2]};
    Vector3 ofDate;
    c->sky->mechanics().fundamentalToEquatorial(&direction, &ofDate);
    double r;
    CartesianToSpherical(&ofDate, ra, dec, &r);
}

// The observer's place from the Earth's centre in the equator of date (AU) at the local sidereal
// time lst, as the mechanics places an observer on the Earth.
Vector3 SiteOffset(const ObserverState& observer, double lst)
{
    Vector3 site;
    GeodeticToCartesian(&site.x, &site.y, &site.z, lst, observer.latitude(),
                        observer.siteAltitude() / 1000.0 / kKmPerAU, kEarthRadiusAU, kEarthFlattening);
    return site;
}

// What the place of a body of the Sun, the Moon, the planets and their moons at a node depends on:
// the body's numbers, the node, and the observer's place and settings (the search takes places
// true of date whatever the chart epoch).
struct SharedPlaceKey {
    int type = 0, number = 0, primary = 0;
    int64_t node = 0;
    double longitude = 0.0, latitude = 0.0, altitude = 0.0, manualDeltaT = 0.0;
    bool autoDeltaT = false, aberration = false, lightTime = false, refraction = false;
    const CSkyDatabase* database = nullptr;
    std::array<char, ObserverState::kFolderSize> spkFolder = {}, jplFolder = {};
    bool operator==(const SharedPlaceKey&) const = default;
};

struct SharedPlace {
    SharedPlaceKey key;
    Vector3 place = {};
    bool nearby = false, valid = false, used = false;
};

// The node places of the process's searches, the oldest replaced first; locked, as searches run
// on any thread.
constexpr int kSharedPlaces = 64;
std::mutex gSharedPlacesLock;
SharedPlace gSharedPlaces[kSharedPlaces];
int gNextSharedPlace = 0;

// The key of the object's place at the node; false for an object whose place is not shared (one
// that is not a body of the Sun, the Moon, the planets or their moons, whose places its number
// gives, or an observer away from the Earth's surface).
bool SharedPlaceKeyOf(const ObserverState& observer, CSkyObject* object, int64_t node, SharedPlaceKey* key)
{
    const int type = CSkyObject::getType(object);
    CPlanet* body = AsPlanet(object);
    if (!body || (type != kTypePlanet && type != kTypeMoon) || !IsSkyObjectIDEmpty(&observer.homeObjectID()))
        return false;
    const CSkyTime& clock = observer.coordinates();
    key->type = type;
    key->number = body->getNumber();
    key->primary = body->getPrimary();
    key->node = node;
    key->longitude = observer.longitude();
    key->latitude = observer.latitude();
    key->altitude = observer.siteAltitude();
    key->autoDeltaT = clock.autoDeltaT();
    key->manualDeltaT = clock.autoDeltaT() ? 0.0 : clock.manualDeltaT();
    key->aberration = observer.aberrationOn();
    key->lightTime = observer.lightTimeOn();
    key->refraction = observer.refractionOn();
    key->database = observer.database();
    strncpy(key->spkFolder.data(), observer.spkFolder(), key->spkFolder.size() - 1);
    strncpy(key->jplFolder.data(), observer.jplFolder(), key->jplFolder.size() - 1);
    return true;
}

bool FindSharedPlace(const SharedPlaceKey& key, Vector3* place, bool* nearby, bool* valid)
{
    std::lock_guard<std::mutex> lock(gSharedPlacesLock);
    for (const SharedPlace& p : gSharedPlaces)
        if (p.used && p.key == key) {
            *place = p.place;
            *nearby = p.nearby;
            *valid = p.valid;
            return true;
        }
    return false;
}

void StoreSharedPlace(const SharedPlaceKey& key, const Vector3& place, bool nearby, bool valid)
{
    std::lock_guard<std::mutex> lock(gSharedPlacesLock);
    SharedPlace& p = gSharedPlaces[gNextSharedPlace];
    gNextSharedPlace = (gNextSharedPlace + 1) % kSharedPlaces;
    p = {key, place, nearby, valid, true};
}

}  // namespace

RiseSetSearch::RiseSetSearch(const ObserverState& observer) : observer_(observer) {}

ObserverSky& RiseSetSearch::sky(double jd)
{
    // Right ascension and declination are taken true of date, whatever the observer's chart epoch.
    if (!sky_)
        sky_.emplace(observer_, jd, ObserverSky::TrueOfDate{});
    else
        sky_->setJulianDate(jd);
    return *sky_;
}

double RiseSetSearch::find(CSkyObject* object, int kind, double h)
{
    return find(object, kind, h, observer().localDayStart());
}

double RiseSetSearch::findForNight(CSkyObject* object, int kind, double h)
{
    if (!object) return 0.0;
    if (IsSunObject(object)) return find(object, kind, h);
    const ObserverState& o = observer();
    const double a = SunRiseSetAround(o, nullptr, nullptr, nullptr, h);
    if (std::isfinite(a)) return find(object, kind, h, a);
    const double z = o.civilOffset();
    return find(object, kind, h, std::floor(o.julianDate() + z) + 0.5 - z);
}

// Whether the object's apparent place of date from the Earth's centre moves smoothly across a few
// days, so that places half a day apart give it between them: the bodies of the solar system but
// spacecraft and satellites, whose places may turn within hours, and the stars and deep-sky objects.
bool RiseSetSearch::interpolates(CSkyObject* object)
{
    const int type = CSkyObject::getType(object);
    return IsStarLikeType(type) || type == kTypePlanet || type == kTypeMoon || type == kTypeAsteroid ||
           type == kTypeComet;
}

const RiseSetSearch::Sample& RiseSetSearch::place(CSkyObject* object, int64_t node)
{
    for (const Sample& s : samples_)
        if (s.object == object && s.node == node) return s;
    Sample& s = samples_[nextSample_];
    nextSample_ = (nextSample_ + 1) % kSamples;
    s.object = object;
    s.node = node;
    SharedPlaceKey key;
    const bool shared = SharedPlaceKeyOf(observer_, object, node, &key);
    if (shared && FindSharedPlace(key, &s.place, &s.nearby, &s.valid)) return s;
    ObserverSky& sky = this->sky(double(node) * kNodeStep);
    CSkyObject* copy = sky.compute(object);
    double p[3] = {0, 0, 0};
    if (copy) copy->getPosition(p);
    const Vector3 direction = {p[0], p[1], p[2]};
    CSkyMechanics& mechanics = sky.mechanics();
    mechanics.fundamentalToEquatorial(&direction, &s.place);
    s.valid = copy && std::isfinite(s.place.x) && std::isfinite(s.place.y) && std::isfinite(s.place.z);
    // A body of the solar system is seen from the observer's place: back to the Earth's centre,
    // where its place moves smoothly, by its distance (AU). The stars are as far from both.
    s.nearby = copy && IsSolarSystemType(CSkyObject::getType(copy)) && std::isfinite(copy->getDistance());
    if (s.nearby) {
        const double distance = copy->getDistance();
        const Vector3 site = SiteOffset(observer(), mechanics.localSiderealTime());
        s.place = {s.place.x * distance + site.x, s.place.y * distance + site.y, s.place.z * distance + site.z};
    }
    if (shared) StoreSharedPlace(key, s.place, s.nearby, s.valid);
    return s;
}

// The place of date from the observer at jd: the cubic through the Earth-centred places at the
// four nodes around jd, seen from the observer's place.
void RiseSetSearch::InterpolatedRaDecAt(double* ra, double* dec, void* context, double jd)
{
    auto* c = static_cast<Interpolation*>(context);
    const double x = jd / kNodeStep;
    const int64_t first = int64_t(std::floor(x)) - 1;
    const double u = x - double(first);  // the nodes stand at 0, 1, 2 and 3
    const double weights[4] = {-(u - 1.0) * (u - 2.0) * (u - 3.0) / 6.0, u * (u - 2.0) * (u - 3.0) / 2.0,
                               -u * (u - 1.0) * (u - 3.0) / 2.0, u * (u - 1.0) * (u - 2.0) / 6.0};
    Vector3 p = {0.0, 0.0, 0.0};
    bool nearby = false;
    for (int i = 0; i < 4; i++) {
        const Sample& s = c->search->place(c->object, first + i);
        c->valid = c->valid && s.valid;
        nearby = s.nearby;
        p = {p.x + weights[i] * s.place.x, p.y + weights[i] * s.place.y, p.z + weights[i] * s.place.z};
    }
    if (nearby) {
        const ObserverState& o = c->search->observer();
        const Vector3 site = SiteOffset(o, GreenwichSiderealTime(jd) + o.longitude());
        p = {p.x - site.x, p.y - site.y, p.z - site.z};
    }
    double r;
    CartesianToSpherical(&p, ra, dec, &r);
}

double RiseSetSearch::find(CSkyObject* object, int kind, double h, double w)
{
    if (!object) return 0.0;
    const ObserverState& o = observer();
    if (interpolates(object)) {
        Interpolation c = {this, object, true};
        const double t = FindEventInDay(InterpolatedRaDecAt, &c, kind, kInterpolatedEvaluations, w, o.longitude(),
                                        o.latitude(), h, kInterpolatedTolerance);
        if (c.valid) return t;
    }
    ObjectInSky full = {&sky(w + 0.5), object};
    return FindEventInDay(ObjectInSkyRaDecAt, &full, kind, kRiseSetEventEvaluations, w, o.longitude(), o.latitude(), h,
                          kEventTolerance);
}
