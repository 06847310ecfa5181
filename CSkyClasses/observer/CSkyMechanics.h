// The fourth class of the observer chain (CSkyTime, CSkyCoordinates, CSkyProjection, CSkyMechanics;
// a chart holds one): everything that makes a sky object appear at the right place with
// the right brightness. It keeps the observer's heliocentric position and velocity (on the Earth's
// surface, or at a home object with an offset), chooses the ephemeris source of every
// solar-system body, applies one light-time step and annual aberration, and brings any sky object
// up to date for the chart's time and observer through computeObject.
//
// Units: angles in radians, Julian dates in days, heliocentric positions in AU in the J2000
// equatorial frame, velocities in AU per day, except the observer's velocity, which is kept as a
// fraction of the speed of light. Diameters of bodies are kilometres.
// Failure: +-infinity (an event that does not happen, a value not known); see README.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

#include "CSkyProjection.h"
#include "PlanetaryTheories.h"
#include "SkyConstants.h"
#include "SkyMath.h"
#include "SkyObjectID.h"

class CBinaryStar;
class CPlanet;
class CSkyDatabase;
class CSkyMechanics;
class CSkyObject;
class CStar;
class StarBatch;
class ObserverState;
struct DEEphemeris;
struct TrajectorySegment;

// Rise, transit and set. Event kinds: -1 rise, 0 transit, +1 set. Results are Julian dates (UT);
// an event that does not happen gives -infinity or +infinity as each function states.
enum EventKind { kEventRise = -1, kEventTransit = 0, kEventSet = 1 };
// One second, days: the iteration stops once it moves by less.
constexpr double kEventTolerance = kDaysPerSecond;

// The apparent right ascension and declination of date of some object at a Julian date (UT).
using EventPositionCallback = void (*)(double* ra, double* dec, void* context, double jd);

// The position callback of a sky object: the chart moved to the date (the full date change), the
// object computed there, its apparent direction in the equator of the chart epoch.
struct ObjectEventContext {
    CSkyMechanics* sky;
    CSkyObject* object;
};
void ObjectRaDecAt(double* ra, double* dec, void* context, double jd);

// The event of a fixed position (right ascension and declination of the true equator and equinox
// of date) nearest to jd, for the altitude h: -infinity when the object never
// reaches h (a transit is always found); +infinity for the rise or set of an object that never
// goes below h.
double HourAngleEventTime(int kind, double ra, double dec, double jd, double longitude, double latitude, double h);
// Repeats the fixed-position solution with fresh positions, at most n evaluations, until it moves
// by no more than the tolerance.
double IterateEventTime(EventPositionCallback callback, void* context, int kind, int n, double jd, double longitude,
                        double latitude, double h, double tolerance);
// The Sun's altitude at the ends of astronomical twilight, for dawn and dusk (-18°).
constexpr double kAstronomicalTwilightAltitude = -18.0 * kDegToRad;
// The evaluations a rise, transit or set search makes at most (the n of FindEventInDay).
constexpr int kRiseSetEventEvaluations = 4;
// The event inside [w, w + 1]. An event outside the window gives -infinity for a rise and
// +infinity for a transit or set; a body that never reaches the altitude gives -infinity and one
// that never goes below it +infinity, for rise and set alike.
double FindEventInDay(EventPositionCallback callback, void* context, int kind, int n, double w, double longitude,
                      double latitude, double h, double tolerance);

// Rise, transit and set of a sky object for an observer state, computed on a copy of the object
// in a sky of their own: neither the chart nor the object changes, and the call may run on any
// thread. The event inside [w, w + 1], on the state's local calendar day, or in the observing day
// that begins at the latest sunrise at or before the state's instant (the Sun itself: its local
// calendar day); 0 for no object. The altitude h in radians.
double FindRiseSetTime(const ObserverState& observer, CSkyObject* object, int kind, double h, double w);
double RiseSetTime(const ObserverState& observer, CSkyObject* object, int kind, double h);
double RiseSetTimeForNight(const ObserverState& observer, CSkyObject* object, int kind, double h);
// The latest sunrise at or before the state's instant (A), the sunset of its local calendar day
// (S) and the next sunrise (B) for the altitude h, kept in one process-wide cache (locked) for
// the place; any output may be null. Returns A.
double SunRiseSetAround(const ObserverState& observer, double* a, double* s, double* b, double h);

// Surfaces of bodies.
// The nearer intersection of the ray O + t D (D a unit vector) with the sphere of radius R about
// C: true when the ray meets it in front of O with a positive discriminant (a grazing ray
// misses). The projection of C - O on D is stored, 0 when it is not positive.
bool RaySphereIntersect(const Vector3* C, const Vector3* O, const Vector3* D, double* t, double* projection, double R);
// w . d after d has been turned into the outward normal of a body of flattening f whose frame
// M takes J2000 to the body frame (f = 0: a sphere).
double OblateSurfaceCosine(const Vector3* d, const Matrix3* M, const Vector3* w, double f);
// The fraction of the Sun's disc (diameter in km) that a body (heliocentric position, diameter
// in km) hides from the heliocentric point P: 0 to 1.
double EclipsedFraction(const Vector3* P, const Vector3* body, double bodyDiameterKm, double sunDiameterKm);

// Visual binaries.
// The same orbit's inclination, argument of pericentre and node (in and out) in the frame that R
// carries the reference frame to.
void RotateOrbitalElements(const Matrix3* R, double* i, double* w, double* node);
// The companion's radius vector, its apparent separation (units of a) and position angle from
// the mean anomaly and the elements a, e, i, argument of periastron and node.
void VisualBinaryPosition(double* radius, double* separation, double* positionAngle, double M, double a, double e,
                          double i, double w, double node);

// The change of a supernova's magnitude (type text beginning with "I" or "II") a number of days
// from its maximum; +infinity outside its light curve or for another type.
float SupernovaMagnitudeOffset(const char* type, float days);

class CSkyMechanics : public CSkyProjection {
public:
    static constexpr size_t kFolderSize = 256;
    static constexpr float kNoGRSLongitudeOverride = -1.0f;

    // The database is borrowed and never freed here. A new chart stands at J2000.0 with the
    // observer on the Earth's surface and every reduction switch on.
    explicit CSkyMechanics(CSkyDatabase* database);
    ~CSkyMechanics() override;

    CSkyMechanics(const CSkyMechanics&) = delete;
    CSkyMechanics& operator=(const CSkyMechanics&) = delete;

    // Time and place: the base operation, then the date matrices, the ephemeris files of the date
    // and the observer's heliocentric state.
    void setJulianDate(double jd) override;
    void setLocation(double longitude, double latitude, double altitude) override;
    // Keeps the home offset pointing at the same place when the display system changes.
    void setDisplayCoordSystem(int code) override;
    // The body's radius in AU from its diameter in kilometres; +infinity for a null object. A
    // chart's mechanics answer with the size the chart draws.
    virtual double objectRadiusAU(CSkyObject* object);

    CSkyDatabase* database() const { return database_; }

    // The user's longitude of Jupiter's Great Red Spot in degrees ("JupiterGRSLongitudeOverride"),
    // or -1 for the built-in one.
    float jupiterGRSLongitudeOverride() const { return jupiterGRSLongitudeOverride_; }
    void setJupiterGRSLongitudeOverride(float degrees) { jupiterGRSLongitudeOverride_ = degrees; }
    uint32_t stateStamp() const { return stateStamp_; }

    // Reduction switches, settings keys "Aberration", "Light Time", "Refraction" and "Proper
    // Motion". This class never refracts; the chart reads the flag when it turns directions into
    // altitudes. The nutation switch belongs to CSkyCoordinates.
    bool aberrationOn() const { return aberrationOn_; }
    void setAberrationOn(bool on) { aberrationOn_ = on; }
    bool lightTimeOn() const { return lightTimeOn_; }
    void setLightTimeOn(bool on) { lightTimeOn_ = on; }
    bool refractionOn() const { return refractionOn_; }
    void setRefractionOn(bool on) { refractionOn_ = on; }
    bool properMotionOn() const { return properMotionOn_; }
    void setProperMotionOn(bool on) { properMotionOn_ = on; }

    // Stars fainter than this flux (10^(-0.4 m)) are rejected while the chart draws star regions;
    // 0 lets every star through.
    double starFluxFloor() const { return starFluxFloor_; }
    void setStarFluxFloor(double flux) { starFluxFloor_ = flux; }

    // Folders of the ephemeris files, each ending in a path separator; empty disables them.
    // Copies are bounded by the field size.
    const char* spkFolder() const { return spkFolder_; }
    const char* jplFolder() const { return jplFolder_; }
    void setSPKFolder(const char* path);
    void setJPLFolder(const char* path);
    // Ephemeris files of a dynamical date: true when a file covering the date is loaded or open.
    // The DE century file "DE440.%04d.eph" (1550 to 2550) of jplFolder stays open while the date
    // stays inside it; the SPK file "%04ld.bsp" (1900 to 2120) of spkFolder is loaded into the
    // process-wide SPK table. Without files every body falls through to the analytic series.
    bool loadSPKForDate(double jdDynamical);
    bool loadDE440ForDate(double jdDynamical);

    // The observer.
    const Vector3& observerPosition() const { return observerPosition_; }
    const Vector3& observerVelocity() const { return observerVelocity_; }
    bool observerFarFromSun() const { return observerFarFromSun_; }
    double farFromSunLimit() const { return farFromSunLimit_; }

    // The home object (null: the observer stands on the Earth's surface) and the observer's
    // offset from it ("FollowHomePlanet", "HomePlanetLongitude", "HomePlanetLatitude",
    // "HomePlanetDistance"): longitude and latitude in the display system and distance in AU.
    CSkyObject* homeObject() const { return homeObject_; }
    bool followHomeObject() const { return followHomeObject_; }
    void setFollowHomeObject(bool on) { followHomeObject_ = on; }
    double homeOffsetLon() const { return homeOffsetLon_; }
    double homeOffsetLat() const { return homeOffsetLat_; }
    double homeOffsetDistance() const { return homeOffsetDistance_; }
    double homeTrackLon() const { return homeTrackLon_; }
    double homeTrackLat() const { return homeTrackLat_; }
    bool usesDefaultHome() const { return homeObject_ == nullptr; }
    // The observer stands on the Earth (no home object, or the Earth) or on the Moon.
    bool observerIsOnEarth() const;
    bool observerIsOnMoon() const;
    // The reference of the home object; empty on the Earth's surface.
    const SkyObjectID& homeObjectID() const { return homeObjectID_; }
    // Replaces the home object by the object the reference names (none: the Earth's surface),
    // without moving the observer's offsets.
    void setHomeObjectID(const SkyObjectID* id);
    // Makes the object the home object while keeping the observer where it is.
    void setHomeObject(const SkyObjectID* id);
    // Whether the observer may be placed at the object: a solar-system body inside its validity
    // interval (any other object of the solar-system file), or a star of the star, deep-sky or
    // galaxy files whose distance is known.
    bool canVisitObject(const SkyObjectID* id);
    // Each stores the offset and then places the observer again.
    void setHomeOffset(double lon, double lat, double distance);
    void setHomeOffsetLon(double lon);
    void setHomeOffsetLat(double lat);
    void setHomeOffsetDistance(double distance);

    // Frame matrices: true equator of date, mean ecliptic of date and J2000 ecliptic to J2000
    // (rebuilt with the date), and the constant frames of the satellite theories.
    const Matrix3& dateToJ2000() const { return dateToJ2000_; }
    const Matrix3& eclipticOfDateToJ2000() const { return eclipticOfDateToJ2000_; }
    const Matrix3& eclipticJ2000ToJ2000() const { return eclipticJ2000ToJ2000_; }
    const Matrix3& galileanFrame() const { return galileanFrame_; }
    const Matrix3& saturnInnerFrame() const { return saturnInnerFrame_; }
    const Matrix3& eclipticB1950ToJ2000() const { return eclipticB1950ToJ2000_; }
    const Matrix3& uranianFrame() const { return uranianFrame_; }
    const Matrix3& nereidFrame() const { return nereidFrame_; }
    const Matrix3& b1950ToJ2000() const { return b1950ToJ2000_; }

    // Heliocentric J2000 state of the Sun (zero), a planet or Pluto (body 0 to 9) at a dynamical
    // date, from the open DE file, else the SPK file of the date, else the analytic series. vel
    // may be null.
    void planetPosition(int body, Vector3* pos, Vector3* vel, double jdDynamical);
    // Geocentric J2000 state of the Moon, from the same sources in the same order. vel may be null.
    void moonState(Vector3* pos, Vector3* vel, double jdDynamical);
    // Planetocentric J2000 state of a moon of Mars to Pluto (primary 4 to 9) from its theory;
    // false, with nothing written, when no theory knows the moon.
    bool planetMoonState(int body, int primary, Vector3* pos, Vector3* vel, double jdDynamical);
    // Planetocentric J2000 state of any moon from the mean elements and orbit frame of the body
    // table; false when the table has no usable entry.
    bool satelliteMeanState(int body, Vector3* pos, Vector3* vel, double jdDynamical);
    // The two-body state of planet 1 to 9 from its mean elements (J2000 ecliptic, carried to
    // J2000), and the Moon's geocentric velocity from its mean elements (ecliptic of date).
    // Either output may be null.
    void planetElementsState(int body, Vector3* pos, Vector3* vel, double jdDynamical);
    void moonElementsState(Vector3* vel, double jdDynamical);
    // The rotations of the date's frames to J2000: the mean ecliptic and equinox of a date (the
    // theories' frame), and the true equator and mean equinox of a date (the Earth-satellite
    // models' frame). The chart's own matrices serve its own date.
    void eclipticOfDateToJ2000At(double jdDynamical, Matrix3* m) const;
    void satelliteFrameToJ2000At(double jdDynamical, Matrix3* m) const;
    // The date on the chart's frame scale (UT) for a dynamical date.
    double frameDate(double jdDynamical) const;
    // The true equator of date and the mean ecliptic of date to J2000 for the clock and epoch of
    // some coordinates: the matrices every date change of a mechanics builds.
    static void DateFrames(const CSkyCoordinates& clock, Matrix3* dateToJ2000, Matrix3* eclipticOfDateToJ2000);

    // Heliocentric state of the body a primary code names: a planet 1 to 9 or the Moon (301);
    // zero for the Sun and any other code.
    void primaryState(int primary, Vector3* pos, Vector3* vel, double jdDynamical);
    // The state of a planet (heliocentric) or moon (planetocentric) by type code 30 or 31, body
    // number and primary code, without its primary.
    void bodyOwnState(int type, int body, int primary, Vector3* pos, Vector3* vel, double jdDynamical);
    // Adds the primary's state: P and V when both are given, else the primary's state at the date
    // where P (or V) is missing. A spacecraft (type 32) takes no velocity from its primary.
    void addPrimaryState(int type, int primary, Vector3* pos, Vector3* vel, const Vector3* P, const Vector3* V,
                         double jdDynamical);
    // The heliocentric J2000 state of a planet or moon known by its type code (30 or 31), body
    // number and primary code. The primary's state P and V is added when both are given, else it
    // is computed for the date. vel, P and V may be null.
    void bodyHeliocentricState(int type, int body, int primary, Vector3* pos, Vector3* vel, const Vector3* P,
                               const Vector3* V, double jdDynamical);

    // What the solar-system pipeline finds for a body: its heliocentric state at the (retarded)
    // date, its apparent direction, its distance from the observer and the second vector.
    struct BodyPlace {
        Vector3 position;
        Vector3 velocity;
        Vector3 direction;
        Vector3 secondVector;
        double distance;
    };
    // The state at the chart's dynamical date, with one light-time step when light time is on,
    // then the apparent direction. P and V as for bodyHeliocentricState.
    void bodyApparentPlace(int type, int body, int primary, const Vector3* P, const Vector3* V, BodyPlace* place);
    // The visual magnitude of a body from its heliocentric distance r, its distance delta from the
    // observer and its phase angle (Saturn also takes its apparent direction for the ring tilt);
    // H and G are the magnitude parameters of minor bodies, moons and satellites (+infinity when
    // absent). +infinity for a body without a formula.
    static double BodyMagnitude(int type, int body, double r, double delta, double phaseAngle, double H, double G,
                                const Vector3* direction);
    // The phase angle at a body at heliocentric position p seen from the observer.
    double phaseAngle(const Vector3* p) const;

    // The unit vector from the observer to a heliocentric position, aberrated when aberration is
    // on; returns the distance before normalisation.
    double apparentDirection(const Vector3* position, Vector3* direction) const;

    // ω × p removed from v (the velocity relative to the rotating Earth), then both carried into
    // the horizon frame; for rates in azimuth and altitude.
    void horizonPositionAndVelocity(const Vector3* position, Vector3* velocity, Vector3* horizonPosition,
                                    Vector3* horizonVelocity) const;

    // The apparent direction, distance (parsecs) and magnitude of a star or deep-sky object from
    // its catalogue direction u (unit, J2000 at J2000.0), its proper motion per Julian year
    // (ignored unless all three components are finite), its distance g in parsecs (not finite:
    // no parallax shift and no change of magnitude), its magnitude m and flux f. An orbit offset,
    // when given, is added to u first (a binary companion). With the flux test a star that the
    // observer's distance makes fainter than starFluxFloor is rejected: false, outputs untouched.
    bool catalogApparentPlace(const Vector3* u, const Vector3* motion, double g, double m, double f,
                              const Vector3* orbitOffset, bool fluxTest, Vector3* direction, double* distance,
                              double* magnitude) const;
    // The position relative to the Sun (AU when the distance is known, else the unit direction)
    // and the velocity (AU per day, or the motion per year) of a catalogued place at a dynamical
    // date; returns the distance in AU (or the length before normalisation).
    double catalogState(const Vector3* u, const Vector3* motion, double g, const Vector3* orbitOffset,
                        Vector3* position, Vector3* velocity, double jdDynamical) const;

    // The start (UT) of the chart's local calendar day, daylight saving included.
    double localDayStart() const;
    // The event of a position callback inside [w, w + 1] for the observer's place: the callback
    // gives true right ascension and declination of date at each instant it is asked for, from
    // a sky of its own (an ObserverSky), never from the chart. Reads the observer only, so it
    // may run on any thread while the chart draws.
    static double findEventTimeInDay(const ObserverState& observer, EventPositionCallback callback, void* context,
                                     int kind, double h, double w);
    // Rise, transit and set of a sky object for the chart's observer (RiseSetTime and its kin
    // above): on the chart's local calendar day, inside [w, w + 1], or in the observing day that
    // begins at the latest sunrise at or before the chart time (the Sun itself: its local calendar
    // day). 0 for no object. The chart never moves; the object is computed for the chart's own
    // time afterwards (main thread only).
    double riseSetTime(CSkyObject* object, int kind, double h);
    double findRiseSetTime(CSkyObject* object, int kind, double h, double w);
    double riseSetTimeForNight(CSkyObject* object, int kind, double h);
    // SunRiseSetAround for the chart's observer.
    double sunRiseSetAround(double* a, double* s, double* b, double h);

    // A point of a body's surface: the body's heliocentric centre C, its frame M (J2000 to body),
    // its three flattenings, the point's body-frame unit vector v, ellipsoid or sphere, radius R
    // (AU). Writes the point's apparent direction and distance; true when it faces the observer.
    bool surfacePoint(const Vector3* C, const Matrix3* M, const double flattening[3], const Vector3* v, bool ellipsoid,
                      Vector3* direction, double* distance, double R) const;

    // Orientation of the Sun and planets 0 to 9 (other numbers go to satelliteRotation) and of the
    // Moon and the moons with a model (others leave the outputs 0): pole right ascension and
    // declination, prime meridian W and its rate, at a dynamical date.
    void planetRotation(int body, double* poleRA, double* poleDec, double* w, double* rate, double jdDynamical);
    void satelliteRotation(int body, double* poleRA, double* poleDec, double* w, double* rate, double jdDynamical);
    // The J2000-to-body-fixed rotation of a body known by type code, body number and minor-planet
    // number, seen at a distance (AU) with or without light time; false (M left as the identity)
    // when the body has no rotation model.
    bool bodyFrameMatrix(int type, int body, int32_t number, double distance, bool lightTime, Matrix3* M);

    // Brings a sky object up to date for the chart's time and observer: stars and deep-sky
    // objects, solar-system bodies and surface features; other kinds and null are left alone.
    void computeObject(CSkyObject* object);
    // The solar-system pipeline: the primary brought up to date when stale, the state at the
    // chart's date and once more at the retarded date, the apparent direction, distance,
    // magnitude (+infinity outside the validity interval or wholly in shadow), frame and stamp.
    void computeSolarSystemObject(CSkyObject* object);
    // The heliocentric J2000 state of any solar-system object at a dynamical date; the primary's
    // P and V as for bodyHeliocentricState.
    void heliocentricState(CSkyObject* object, Vector3* pos, Vector3* vel, const Vector3* P, const Vector3* V,
                           double jdDynamical);
    // Geocentric state of an Earth satellite: the orbit model within 30 days of its element
    // epoch, else two-body motion on its mean elements.
    void satelliteState(CPlanet* satellite, Vector3* pos, Vector3* vel, double jdDynamical);
    // Heliocentric state of an asteroid or comet from its integrated table when it has one, else
    // its elements (the date held inside the validity interval).
    void minorBodyState(CPlanet* body, Vector3* pos, Vector3* vel, double jdDynamical);
    // Spacecraft trajectories.
    // The state relative to the spacecraft's primary from its trajectory tables, which are read
    // at the first evaluation from the files named after it in the ephemeris folders: true
    // inside the tables and the validity interval. A spacecraft whose files are missing is not
    // searched for again. vel may be null.
    bool spacecraftState(CPlanet* spacecraft, Vector3* pos, Vector3* vel, double jdDynamical);
    // The first table named by the description file folder + name + ".txt" (the folder ends in
    // a separator), with the description record handed to the spacecraft; null without one.
    TrajectorySegment* readSpacecraftFile(CPlanet* spacecraft, const char* folder);
    // A table from a Horizons vector table (AU) or a four-column text (km), or null.
    TrajectorySegment* readHorizonsVectors(CPlanet* spacecraft, const char* path);
    TrajectorySegment* readTrajectoryXYZ(CPlanet* spacecraft, const char* path);
    // Linear interpolation in a chain of tables; true when interpolated.
    bool trajectoryInterpolate(CPlanet* spacecraft, TrajectorySegment* table, Vector3* pos, Vector3* vel,
                               double jdDynamical);
    // For a solar-system object its heliocentric state, for a star its place relative to the Sun;
    // returns the distance from the Sun (other objects: the length of the untouched output).
    double objectHeliocentricPosition(CSkyObject* object, Vector3* position, Vector3* velocity, double jdDynamical);
    double solarSystemMagnitude(CSkyObject* object);
    // The eclipsed share of the Sun for the object from its primary: 1 when wholly hidden.
    double shadowFraction(CSkyObject* object);
    double eclipsedFraction(const Vector3* point, CSkyObject* body);
    // The J2000-to-body-fixed rotation of an object (the Earth for null); false without one.
    bool bodyFixedMatrix(CSkyObject* object, Matrix3* M, bool lightTime);
    // Arcsine of the apparent direction along the zenith; the object is computed first when its
    // direction is not finite.
    double altitude(CSkyObject* object);
    // Direction (+inf, +inf, +inf), distance and magnitude +infinity: no place for this state.
    void invalidateObject(CSkyObject* object);

    // Stars and deep-sky objects.
    void computeStar(CSkyObject* object);
    void computeStarPosition(CBinaryStar* binary, CStar* star);
    bool starApparentPlace(CBinaryStar* binary, CStar* star, Vector3* direction, double* distance, double* magnitude);
    void computeDeepSkyObject(CStar* object);
    // The apparent places of a region's array stars (StarBatch::kArrayStar entries), each the
    // place computeStar gives its object, to the last bit: the same arithmetic in the same order,
    // without an object or a virtual call per star, four stars at a time where the processor has
    // the 256-bit vector instructions (FourLanes.h). With onlyMissing, only the entries that have
    // no place (rejected by the flux floor they were computed with) are computed again.
    void computeStarBatch(StarBatch& batch, bool onlyMissing) const;
    // Entry i's place stored in its object, as computeStar stores it.
    void storeStarBatchPlace(const StarBatch& batch, size_t i, CSkyObject* object) const;
    bool binaryOrbitOffset(CBinaryStar* binary, Vector3* offset);
    bool binaryStarPosition(CBinaryStar* binary, double* positionAngle, double* separation, double* radius);
    double starPosition(CSkyObject* object, Vector3* position, Vector3* velocity, double jdDynamical);
    double starState(CBinaryStar* binary, CStar* star, Vector3* position, Vector3* velocity, double jdDynamical);

    // Surfaces of planets and moons, from the body's stored state. R is the radius (AU) to use.
    bool planetSurfacePoint(CSkyObject* body, const Vector3* v, bool ellipsoid, Vector3* direction, double* distance,
                            double R);
    bool planetSurfacePointLonLat(CSkyObject* body, bool ellipsoid, Vector3* direction, double lon, double lat,
                                  double R);
    bool planetEquatorPoint(CSkyObject* body, Vector3* direction, double lon, double R);
    // Where a ray from the observer (unit, J2000) meets the body's sphere of objectRadiusAU:
    // relative to the body's centre, or as planetographic longitude and latitude.
    bool rayHitOnPlanet(const Vector3* ray, CSkyObject* body, Vector3* hit);
    bool rayHitPlanetLonLat(const Vector3* ray, CSkyObject* body, double* lon, double* lat);
    // The feature's direction, distance, visibility (1 facing the observer, 0 not) and stamp.
    void computePlanetFeature(CSkyObject* feature);

protected:
    // For a mechanics that sets its own date and place at once (a computation's private sky): the
    // fixed frames only, with no date yet; the maker must call setJulianDate before any use.
    struct NoDateYet {};
    CSkyMechanics(CSkyDatabase* database, NoDateYet);

    float jupiterGRSLongitudeOverride_ = kNoGRSLongitudeOverride;
    // Makes the object the home object (null: the Earth's surface). A resident object belongs to
    // its catalogue region; any other becomes this chart's own and is deleted when replaced.
    void adoptHomeObject(CSkyObject* object, bool resident);
    // The observer's offsets become its present place seen from the home object, and it is
    // placed again there.
    void keepObserverAtNewHome();
    // The observer at the home object: on its surface in the horizon system, else at the offset.
    void placeObserverAtHome();
    // Looks a resident home object up again by its reference, so that the purge of its
    // catalogue region never leaves the chart holding a deleted object.
    void resolveHomeObject();
    // Turns the offset with the home object's motion about its primary.
    void followHomeObjectStep();
    // The observer on the Earth's surface: the Earth's state plus the place on the rotating Earth.
    void placeObserverOnEarth();
    // The exclusive-or of the 32-bit halves of the dynamical date and the observer's position.
    void updateStateStamp();

    // The integrated table of a minor body: its state at the date, false outside the table; and
    // the osculating elements at the table's nearer end.
    bool minorBodyTableState(CPlanet* body, Vector3* pos, Vector3* vel, double jdDynamical);
    void minorBodyTableEndElements(CPlanet* body, double jdDynamical, double* epoch, double* q, double* e, double* i,
                                   double* w, double* node, double* M, double* n);

    // Bodies the database resolves; null without a database or an answer. A mechanics of its own
    // (an ObserverSky's) answers with its private copies instead, so that it never writes into
    // the objects a chart draws.
    virtual CPlanet* primaryBodyOf(CPlanet* body);
    virtual CPlanet* sunObject();
    virtual CPlanet* earthObject();
    virtual CPlanet* planetOfFeature(CSkyObject* feature);
    virtual CStar* binaryPrimaryOf(CBinaryStar* binary);

    // System II longitude of Jupiter's Great Red Spot (radians): the chart's override when it has
    // one, else the observed drift at the chart's date.
    double greatRedSpotLongitude();

    // Hooks of the ephemeris-file readers: the DE state of a target relative to a centre, and the
    // SPK state of a target relative to a centre (kilometres and kilometres per day). False when
    // no file answers, which sends the caller to the next source.
    bool deState(int target, int centre, double jdDynamical, Vector3* pos, Vector3* vel);
    bool spkState(int target, int centre, double jdDynamical, Vector3* pos, Vector3* vel);
    // Ephemeris files: closes the open DE file, if any.
    void closeEphemerisFile();
    // Spacecraft: the solar-system body of an exact name, resident in the database, or null.
    virtual CPlanet* findSolarSystemBody(const char* name);

    CSkyDatabase* database_;
    uint32_t stateStamp_ = 0;
    SkyObjectID homeObjectID_;
    CSkyObject* homeObject_ = nullptr;
    bool homeObjectResident_ = false;
    // The home object when it is not resident.
    std::unique_ptr<CSkyObject> ownedHome_;
    bool followHomeObject_ = true;
    double homeOffsetLon_ = 0.0;
    double homeOffsetLat_ = kHalfPi;
    double homeOffsetDistance_ = 100.0;
    double homeTrackLon_;
    double homeTrackLat_;
    Vector3 observerPosition_ = {0, 0, 0};
    Vector3 observerVelocity_ = {0, 0, 0};
    char spkFolder_[kFolderSize] = {};
    char jplFolder_[kFolderSize] = {};
    DEEphemeris* deEphemeris_ = nullptr;
    double starFluxFloor_ = 0.0;
    Matrix3 dateToJ2000_ = {};
    Matrix3 eclipticOfDateToJ2000_ = {};
    // The Earth-satellite models' frame of the chart date to J2000.
    mutable Matrix3 satelliteFrameToJ2000_ = {};
    Matrix3 eclipticJ2000ToJ2000_ = {};
    Matrix3 galileanFrame_ = {};
    Matrix3 saturnInnerFrame_ = {};
    Matrix3 eclipticB1950ToJ2000_ = {};
    Matrix3 uranianFrame_ = {};
    Matrix3 nereidFrame_ = {};
    Matrix3 b1950ToJ2000_ = {};
    bool aberrationOn_ = true;
    bool lightTimeOn_ = true;
    bool refractionOn_ = true;
    bool properMotionOn_ = true;
    bool observerFarFromSun_ = false;
    double farFromSunLimit_ = 1000.0;

    // Engine speed: the state of the Sun, each planet and Pluto (body 0 to 9) at the last date it
    // was asked for, so that one frame evaluates a body's series once per date (the Earth's for
    // the observer and the Moon, a planet's for itself and its moons). Forgotten whenever the
    // chart's date or place is set, as the ephemeris sources may then change.
    struct PlanetStateMemo {
        double date = std::numeric_limits<double>::quiet_NaN();
        bool withVelocity = false;
        Vector3 position = {0, 0, 0}, velocity = {0, 0, 0};
    };
    PlanetStateMemo planetMemo_[10];
    void computePlanetPosition(int body, Vector3* pos, Vector3* vel, double jdDynamical);
    // Engine speed: the memo also holds for one loaded SPK table (SPK files are loaded process-wide,
    // also by other charts and by the minor-body integrator) and one DE file; any other forgets it.
    unsigned memoSPKGeneration_ = 0;
    void forgetPlanetStates();
    // Engine speed: each planet's series with their derivatives at the chart's dynamical date, so
    // that its places at the light-time dates around it cost no cosine. A function of the date
    // alone, whatever the ephemeris sources.
    PlanetSeriesExpansion seriesExpansion_[8];
    // Engine speed: each planet's series expanded at its anchor date nearest the chart's date
    // (PlanetSeriesAnchor), which serves the frames of a running clock until the date leaves it.
    PlanetSeriesExpansion anchorExpansion_[8];
    // With rates, also the rates of L, B and R per day, or rates[0] not a number where the series are
    // summed without an expansion.
    bool planetSeries(int planet, double jdDynamical, double* L, double* B, double* R, double rates[3] = nullptr);
    // Engine speed: the Moon's and Pluto's series with their first and second derivatives at the
    // chart's dynamical date (date), from which their places at the light-time dates near it follow
    // without a second summing. A function of the date alone, whatever the ephemeris sources.
    struct SeriesMotion {
        double date = std::numeric_limits<double>::quiet_NaN();
        double lon = 0.0, lat = 0.0, r = 0.0, derivatives[6] = {};
    };
    SeriesMotion moonSeries_, plutoSeries_;
    using SeriesWithDerivatives = void (*)(double jd, double* lon, double* lat, double* r, double derivatives[6]);
    // The series' place and rates at t by Taylor's formula from the chart's date, when t lies within
    // reachDays of it; false otherwise.
    bool seriesNearChart(SeriesMotion* memo, SeriesWithDerivatives series, double reachDays, double t, double* lon,
                         double* lat, double* r, double rates[3]);
    // Engine speed: the first and second derivatives per day of the ecliptic-of-date frame near the
    // chart's date (UT: at the nearest 64th of a day, eclipticRateDate_), so that the frames of the
    // light-time dates within a day of it cost no precession series.
    mutable Matrix3 eclipticOfDateRate_ = {};
    mutable Matrix3 eclipticOfDateAcceleration_ = {};
    mutable double eclipticRateDate_ = std::numeric_limits<double>::quiet_NaN();
    // Engine speed: a star's annual aberration with sqrt(1 - beta^2) kept for the observer's velocity.
    mutable Vector3 aberrationBeta_ = {0, 0, 0};
    mutable double aberrationRoot_ = 0.0, aberrationRootFactor_ = 0.5;
    void aberrateUnitDirection(Vector3* u) const;
    // Brings aberrationRoot_ and aberrationRootFactor_ to the observer's present velocity.
    void refreshAberrationRoot() const;
    // Engine speed: the chart date (UT) for which satelliteFrameToJ2000_ was formed; NaN until the
    // first Earth satellite after a date change asks for it.
    mutable double satelliteFrameDate_ = std::numeric_limits<double>::quiet_NaN();
};
