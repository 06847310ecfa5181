/*
 * Builds a private mechanics from an observer's state and runs computations on copies of sky
 * objects. The mechanics copies the settings first and takes its date last, which places the
 * observer. Bodies it resolves through its overrides pass through own(), which keeps one copy per
 * original in copies_, and callers' objects take the same route through compute(). Moving the sky
 * changes only the mechanics, while origin_ keeps the starting state that reset() reads.
 */
#include "ObserverSky.h"

#include "CPlanet.h"
#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "CSkyObject.h"
#include "CStar.h"
#include "LocationDatabase.h"
#include "SkyObjects.h"

// The mechanics of an ObserverSky: every body it resolves (the Sun, the Earth, a primary, the
// planet of a surface feature, a binary's primary, a spacecraft's stand-in) is the sky's copy.
class ObserverSky::Mechanics final : public CSkyMechanics {
public:
    // The mechanics takes its date once, at the end, after every switch and the place are set.
    Mechanics(ObserverSky& owner, const ObserverState& observer, double jd, bool trueOfDate)
        : CSkyMechanics(observer.database(), NoDateYet{}), owner_(owner)
    {
        const CSkyCoordinates& clock = observer.coordinates();
        setSPKFolder(observer.spkFolder());
        setJPLFolder(observer.jplFolder());
        setCalendar(clock.calendar());
        setTimeZone(clock.timeZone());
        // Set before the place is stored below, where it decides which daylight-saving rule a new
        // place gets.
        automaticDST_ = clock.autoDST();
        setDSTRule(clock.dstRule());
        setDateFormat(clock.dateFormat());
        setTimeFormat(clock.timeFormat());
        setDeltaT(clock.autoDeltaT(), clock.manualDeltaT());
        setAberrationOn(observer.aberrationOn());
        setLightTimeOn(observer.lightTimeOn());
        setRefractionOn(observer.refractionOn());
        setProperMotionOn(observer.properMotionOn());
        setJupiterGRSLongitudeOverride(observer.jupiterGRSLongitudeOverride());
        setDisplayCoordSystem(observer.displayCoordSystem());
        if (!IsSkyObjectIDEmpty(&observer.homeObjectID()) && database()) {
            bool resident = false;
            // resident tells a catalogue object, which must be copied before use, from one made
            // for this call.
            CSkyObject* home = database()->getSkyObject(&observer.homeObjectID(), &resident);
            // A home object of the catalogue is copied like every other body; one made for the
            // call is the sky's own already.
            if (home && resident) home = CopySkyObject(home);
            adoptHomeObject(home, false);
            homeObjectID_ = observer.homeObjectID();
        }
        followHomeObject_ = observer.followHomeObject();
        homeOffsetLon_ = observer.homeOffsetLon();
        homeOffsetLat_ = observer.homeOffsetLat();
        homeOffsetDistance_ = observer.homeOffsetDistance();
        homeTrackLon_ = observer.homeTrackLon();
        homeTrackLat_ = observer.homeTrackLat();
        // The precession switches and the place are stored as setPrecession and setLocation store
        // them (a new place sets the daylight-saving rule as there); the date change below builds
        // the frames and places the observer, once.
        currentDatePrecession_ = trueOfDate || clock.currentDatePrecession();
        // trueOfDate can only turn precession and nutation on; without it the observer's own
        // switches stand.
        nutation_ = trueOfDate || clock.nutation();
        epoch_ = clock.epoch();
        altitude_ = clock.altitude();
        // Compares with the place the base constructor left. If it differs, the rule copied from
        // the clock above is replaced by the one for the new place, or by 0 when automatic
        // daylight saving is off.
        if (clock.longitude() != longitude_ || clock.latitude() != latitude_) {
            longitude_ = clock.longitude();
            latitude_ = clock.latitude();
            setDSTRule(automaticDST_ ? DSTRuleForLocation(longitude_, latitude_) : 0);
        }
        // Run from this constructor's body, not the base's, so that virtual calls made during the
        // date change reach the overrides below and get the sky's copies.
        CSkyMechanics::setJulianDate(jd);
    }

protected:
    // Each override lets the base class find the body, then swaps it for the sky's copy, so the
    // mechanics works on that instead of the catalogue's object. A result that is already a copy
    // comes back unchanged.
    CPlanet* primaryBodyOf(CPlanet* body) override { return AsPlanet(owner_.own(CSkyMechanics::primaryBodyOf(body))); }
    CPlanet* sunObject() override { return AsPlanet(owner_.own(CSkyMechanics::sunObject())); }
    CPlanet* earthObject() override { return AsPlanet(owner_.own(CSkyMechanics::earthObject())); }
    CPlanet* planetOfFeature(CSkyObject* feature) override
    {
        return AsPlanet(owner_.own(CSkyMechanics::planetOfFeature(feature)));
    }
    CStar* binaryPrimaryOf(CBinaryStar* binary) override
    {
        return AsStar(owner_.own(CSkyMechanics::binaryPrimaryOf(binary)));
    }
    CPlanet* findSolarSystemBody(const char* name) override
    {
        return AsPlanet(owner_.own(CSkyMechanics::findSolarSystemBody(name)));
    }

private:
    // Stays valid because the sky owns this mechanics and can be neither copied nor assigned.
    ObserverSky& owner_;
};

// The mechanics receives *this while the sky is still being built and may call own() at once, so
// copies_ must stay declared before mechanics_.
ObserverSky::ObserverSky(const ObserverState& observer)
    : origin_(observer), mechanics_(std::make_unique<Mechanics>(*this, observer, observer.julianDate(), false))
{}

ObserverSky::ObserverSky(const ObserverState& observer, double jd, TrueOfDate)
    : origin_(observer), mechanics_(std::make_unique<Mechanics>(*this, observer, jd, true))
{}

// Defined here, where Mechanics is a complete type, as the unique_ptr needs to delete it.
ObserverSky::~ObserverSky() = default;

void ObserverSky::setJulianDate(double jd) { mechanics_->setJulianDate(jd); }

void ObserverSky::setLocation(double longitude, double latitude, double altitude)
{
    mechanics_->setLocation(longitude, latitude, altitude);
}

void ObserverSky::setLightTimeOn(bool on) { mechanics_->setLightTimeOn(on); }

// Place, date and light-time switch come from origin_. Copies already made stay in copies_, so
// pointers to them remain good.
void ObserverSky::reset()
{
    const CSkyCoordinates& clock = origin_.coordinates();
    mechanics_->setLocation(clock.longitude(), clock.latitude(), clock.altitude());
    mechanics_->setJulianDate(clock.julianDate());
    mechanics_->setLightTimeOn(origin_.lightTimeOn());
}

// A fresh snapshot of the mechanics as moved so far; later moves do not alter it.
ObserverState ObserverSky::state() const { return ObserverState(*mechanics_); }

CSkyMechanics& ObserverSky::mechanics() { return *mechanics_; }
const CSkyMechanics& ObserverSky::mechanics() const { return *mechanics_; }

CSkyObject* ObserverSky::own(CSkyObject* object)
{
    if (!object) return nullptr;
    // Matching the copy as well as the original keeps a copy handed back from being copied again.
    // Originals are matched by address alone, so later changes to one do not reach its copy.
    for (const auto& [original, copy] : copies_)
        if (original == object || copy.get() == object) return copy.get();
    std::unique_ptr<CSkyObject> copy(CopySkyObject(object));
    if (!copy) return nullptr;
    copies_.emplace_back(object, std::move(copy));
    // The pointer survives growth of the vector, since only the unique_ptr moves, not the object
    // it holds.
    return copies_.back().second.get();
}

// The results go into the copy, so computing the same object at another instant overwrites them;
// read what is needed before moving the sky on.
CSkyObject* ObserverSky::compute(CSkyObject* object)
{
    CSkyObject* copy = own(object);
    if (copy) mechanics_->computeObject(copy);
    return copy;
}

// Like earth() and moon(), only finds or makes the copy; compute() is what brings it to the sky's
// instant.
CPlanet* ObserverSky::sun()
{
    CSkyDatabase* database = origin_.database();
    return database ? AsPlanet(own(database->getSun())) : nullptr;
}

CPlanet* ObserverSky::earth()
{
    CSkyDatabase* database = origin_.database();
    return database ? AsPlanet(own(database->getEarth())) : nullptr;
}

CPlanet* ObserverSky::moon()
{
    CSkyDatabase* database = origin_.database();
    return database ? AsPlanet(own(database->getMoon())) : nullptr;
}
