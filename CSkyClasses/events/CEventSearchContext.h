// What every event search shares: the search's own sky (an ObserverSky put at a snapshot of the
// observer: clock, place and light-time switch), the root finders (stepping until a test
// changes, bisection to one second, a near-midpoint search for a maximum), the geometric tests
// (altitude, azimuth, rising, the shadow of a body's primary), the extremum search over the
// separation or distance of a group of bodies, the place on Earth under an event and the passes
// of a body over the sky.
//
// A search moves its own sky's clock and observer and computes its own copies of the bodies: the
// chart keeps its time, place and objects, may draw meanwhile, and the search may run on any
// thread. Each search also takes the chart itself, for the chart's observer as it stands. Times
// are Julian dates (UT), angles radians, distances AU, site altitudes metres.
// Failure: -infinity (no instant found), 0 records, false; see README.md.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ObserverSky.h"
#include "ObserverState.h"
#include "SkyConstants.h"

class CPlanet;
class CSkyMechanics;
class CSkyObject;

// One extremum found by FindConjunctions.
struct ConjunctionResult {
    double julianDate;
    // The separation (radians) or distance (AU), never negative.
    double value;
    int32_t firstIndex, secondIndex;
    // Distances of the pair from the observer (AU); +infinity for an object that is not a
    // solar-system body.
    double firstDistance, secondDistance;
    // Where the event is seen: the chart's place, or the place under the event (radians, metres).
    double longitude, latitude, height;
};

// One pass of a body above an altitude, found by FindObjectEvent.
struct ObjectPass {
    double riseJD, setJD;
    double riseAzimuth, setAzimuth;
    double culminationAltitude;
    double culminationJD;
    // Entry into and exit from the full shadow of the primary; -infinity when never shadowed.
    double shadowStartJD, shadowEndJD;
    // The Sun's altitude at the middle of the pass.
    double sunAltitude;
};

class CEventSearchContext {
public:
    // A yes-or-no test and a value of an instant, handed to the root finders: a member such as
    // &CEventSearchContext::isShadowed, or any function of the context and the instant.
    using Test = std::function<bool(CEventSearchContext&, double jd)>;
    using Value = std::function<double(CEventSearchContext&, double jd)>;

    // One second (days): the tolerance of bisections and of the pass search's maxima.
    static constexpr double kOneSecond = kDaysPerSecond;
    static constexpr double kRisingLookAhead = 0.1 / kSecondsPerDay;
    static constexpr int kBisectionLimit = 50;
    static constexpr int kMaximumSearchLimit = 256;
    // The observer at the Earth's centre: on the equator, one Earth radius (metres) below the
    // surface.
    static constexpr double kGeocentreAltitude = -kEarthRadiusKm * 1000.0;

    // A sky of the search's own at the observer, with the copies of the Sun, the Earth (primary)
    // and the Moon (target) from the observer's database.
    explicit CEventSearchContext(const ObserverState& observer);
    // The same for the chart's observer as it stands.
    explicit CEventSearchContext(CSkyMechanics* chart);
    CEventSearchContext(const CEventSearchContext&) = delete;
    CEventSearchContext& operator=(const CEventSearchContext&) = delete;

    // Puts the search's sky back at the observer's time, place and light-time switch.
    void restoreChartState();
    // The same; the copies need no recomputing, as no one else reads them.
    void restoreAndUpdateObjects();

    // The search's copy of an object (itself when it is one already); null for null.
    CSkyObject* own(CSkyObject* object) { return sky.own(object); }
    // Sets the bodies of a group search (copies taken).
    void setObjects(CSkyObject* const* list, int32_t count);

    // Value functions: each first moves the sky's clock to jd, and each takes any object, using
    // its copy.
    double altitudeAt(CSkyObject* object, CSkyObject* companion, double jd);
    double azimuthAt(double jd);
    void computeBodiesAt(double jd);
    bool isRising(double jd);
    // The fraction of the Sun's diameter that the primary hides as seen from the target (1: the
    // whole disc; below 0: the discs apart); overlap and separation (radians) may be null.
    double shadowCoverage(double jd, double* overlap = nullptr, double* separation = nullptr);
    bool isShadowed(double jd);
    bool isShadowTouched(double jd);
    // The signed value of objects i and j (negated for a minimum search, so that every search
    // looks for a maximum); -infinity for a missing pair.
    double pairValue(int i, int j, double jd);
    // The worst pair of the group; fills the attached result record.
    double groupValue(double jd);
    double targetAltitude(double jd) { return altitudeAt(target, primary, jd); }
    bool isTargetAboveThreshold(double jd) { return targetAltitude(jd) > altitudeThreshold; }
    double shadowCoverageValue(double jd) { return shadowCoverage(jd); }

    // Eclipse tests (defined with the eclipse search).
    bool isSunOverlapped(double jd);
    bool isSunCovered(double jd);
    bool isSunAnnular(double jd);

    // Root finders over [windowStart, windowEnd]; -infinity when nothing is found.
    double stepUntilChange(const Test& test);
    double bisect(const Test& test);
    double findMaximum(const Value& value, double tolerance);

    // The observer the search started from, and the sky it moves.
    const ObserverState observer;
    ObserverSky sky;

    bool maximize = false;
    bool useDistance = false;
    double threshold = 0.0;
    // The bodies of a group search: the sky's copies (setObjects).
    std::vector<CSkyObject*> objects;
    int32_t objectCount = 0;
    double windowStart, windowEnd;
    double step = 1.0;
    ConjunctionResult* result = nullptr;
    // The sky's copies of the bodies the tests read.
    CSkyObject* target;
    CSkyObject* primary;
    CSkyObject* sun;
    double altitudeThreshold = 0.0;
};

// The orbital period of a solar-system body (days): its elements' period, else, for the planets
// and moons whose catalogue records carry no mean motion, the period of the mean elements of the
// body table; +infinity for an unbound orbit, 0 when none is known.
double BodyOrbitalPeriod(CPlanet* body);

// Extrema of the separation (or, with useDistance, the distance) of a group of bodies between
// start and end: maxima at or above the threshold with maximize, else minima at or below it.
// geographic searches from the Earth's centre and gives each result the place under the event.
// Returns the number of records written, at most maximumCount.
int FindConjunctions(const ObserverState& observer, CSkyObject** objects, int objectCount, bool maximize,
                     bool useDistance, bool geographic, ConjunctionResult* results, double start, double end,
                     double threshold, double tolerance, int maximumCount);
int FindConjunctions(CSkyMechanics* chart, CSkyObject** objects, int objectCount, bool maximize, bool useDistance,
                     bool geographic, ConjunctionResult* results, double start, double end, double threshold,
                     double tolerance, int maximumCount);

// The place on Earth where the object stands in the zenith (for the Moon: where the axis of its
// shadow meets the Earth, when it does) at jd: east longitude and latitude in radians and the
// height of that place in metres (sea level, 0). False, nothing written, without the object or
// the Earth.
bool EventGeographicPoint(const ObserverState& observer, CSkyObject* object, bool isMoon, double* longitude,
                          double* latitude, double* height, double jd);
bool EventGeographicPoint(CSkyMechanics* chart, CSkyObject* object, bool isMoon, double* longitude, double* latitude,
                          double* height, double jd);

// The passes of a solar-system body above the altitude threshold between start and end, at most
// maximumCount; the number written.
int FindObjectEvent(const ObserverState& observer, CSkyObject* object, ObjectPass* passes, int maximumCount,
                    double start, double end, double altitudeThreshold);
int FindObjectEvent(CSkyMechanics* chart, CSkyObject* object, ObjectPass* passes, int maximumCount, double start,
                    double end, double altitudeThreshold);
