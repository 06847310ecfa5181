// What every event search shares: a snapshot of the chart's clock, place and light-time switch
// that is put back on every way out, the root finders (stepping until a test changes, bisection
// to one second, a near-midpoint search for a maximum), the geometric tests (altitude, azimuth,
// rising, the shadow of a body's primary), the extremum search over the separation or distance
// of a group of bodies, the place on Earth under an event and the passes of a body over the sky.
//
// The searches move the chart's own clock and observer while they run and recompute bodies
// through its ephemeris code; nothing may draw or read the chart in between. Times are Julian
// dates (UT), angles radians, distances AU, site altitudes metres.
// Failure: -infinity (no instant found), 0 records, false; see README.md.
#pragma once

#include <cstdint>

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
    using Test = bool (CEventSearchContext::*)(double jd);
    using Value = double (CEventSearchContext::*)(double jd);

    // One second (days): the tolerance of bisections and of the pass search's maxima.
    static constexpr double kOneSecond = 1.1574074074074073e-05;
    static constexpr double kRisingLookAhead = 1.1574074074074074e-06;
    static constexpr int kBisectionLimit = 50;
    static constexpr int kMaximumSearchLimit = 256;

    // Takes the Sun, the Earth and the Moon from the chart's database and snapshots the chart.
    explicit CEventSearchContext(CSkyMechanics* chart);
    // Puts the chart back and recomputes sun, primary, target and the listed objects.
    ~CEventSearchContext();
    CEventSearchContext(const CEventSearchContext&) = delete;
    CEventSearchContext& operator=(const CEventSearchContext&) = delete;

    // The chart's time, place and light-time switch as they were at construction; once only.
    void restoreChartState();
    // restoreChartState, then the listed objects computed for the chart's own time again.
    void restoreAndUpdateObjects();

    // Value functions: each first moves the chart's clock to jd.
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
    double stepUntilChange(Test test);
    double bisect(Test test);
    double findMaximum(Value value, double tolerance);

    CSkyMechanics* chart;
    double savedJulianDate;
    bool savedLightTime;
    double savedLongitude, savedLatitude, savedAltitude;
    bool restored = false;

    bool maximize = false;
    bool useDistance = false;
    double threshold = 0.0;
    CSkyObject** objects = nullptr;
    int32_t objectCount = 0;
    double windowStart, windowEnd;
    double step = 1.0;
    ConjunctionResult* result = nullptr;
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
int FindConjunctions(CSkyMechanics* chart, CSkyObject** objects, int objectCount, bool maximize, bool useDistance,
                     bool geographic, ConjunctionResult* results, double start, double end, double threshold,
                     double tolerance, int maximumCount);

// The place on Earth where the object stands in the zenith (for the Moon: where the axis of its
// shadow meets the Earth, when it does) at jd: east longitude and latitude in radians and the
// height of that place in metres (sea level, 0). False, nothing written, without the object or
// the Earth.
bool EventGeographicPoint(CSkyMechanics* chart, CSkyObject* object, bool isMoon, double* longitude, double* latitude,
                          double* height, double jd);

// The passes of a solar-system body above the altitude threshold between start and end, at most
// maximumCount; the number written.
int FindObjectEvent(CSkyMechanics* chart, CSkyObject* object, ObjectPass* passes, int maximumCount, double start,
                    double end, double altitudeThreshold);
