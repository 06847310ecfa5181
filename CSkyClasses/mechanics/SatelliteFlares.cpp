// Satellite flares: three tilted mirror panels, the reflection geometry and the flare search.
#include "SatelliteFlares.h"

#include "Calendars.h"
#include "EngineStrings.h"
#include "SkyConstants.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kLargestFlareAngle = 10.0 * kDegToRad;  // 10 degrees
constexpr double kCoarseStep = kDaysPerMinute;  // 1 minute
constexpr double kVisibleStep = 10.0 / kSecondsPerDay;  // 10 s
constexpr double kFineStep = kDaysPerSecond;  // 1 s

Vector3 Unit(const Vector3& v)
{
    Vector3 u = v;
    VectorNormalize(&u);
    return u;
}

}  // namespace

// Mirrors the line of sight in the panel's plane and measures how far the result lies from the
// Sun: zero means that the panel throws sunlight straight at the observer. The position and
// velocity must not be parallel, since their cross product gives the frame.
double SatellitePanelReflectionAngle(const Vector3* position, const Vector3* velocity, const Vector3* lineOfSight,
                                     const Vector3* sun, double tilt, double azimuth)
{
    // The satellite's frame: along the velocity, the orbit normal and the third axis.
    Vector3 along = Unit(*velocity);
    Vector3 normal;
    VectorCross(position, velocity, &normal);
    VectorNormalize(&normal);
    Vector3 side;
    VectorCross(&along, &normal, &side);
    VectorNormalize(&side);

    double st = std::sin(tilt), ct = std::cos(tilt), ca = std::cos(azimuth), sa = std::sin(azimuth);
    // The three axes are perpendicular unit vectors, so this normal has unit length too, as the
    // mirroring below needs. The side axis points away from the Earth: a tilt of -40 degrees at
    // azimuth 0 gives -0.643 side + 0.766 along, a panel leaning earthward.
    Vector3 panel = {st * side.x + ct * ca * along.x - ct * sa * normal.x,
                     st * side.y + ct * ca * along.y - ct * sa * normal.y,
                     st * side.z + ct * ca * along.z - ct * sa * normal.z};
    double lDotN = VectorDot(lineOfSight, &panel);
    if (lDotN > 0.0) return kPi;  // the observer sees the back of the panel

    Vector3 mirrored;
    // The reflection is d - 2 (d.n) n, with the scale applied to the first argument, the normal.
    // It keeps the length of d, which is a distance and not 1, hence the normalization after it.
    VectorScaleAdd(&panel, lineOfSight, &mirrored, -2.0 * lDotN);
    VectorNormalize(&mirrored);
    Vector3 toSun = Unit(*sun);
    return AngularSeparation(&mirrored, &toSun);
}

double SatelliteFlareAngle(const Vector3* position, const Vector3* velocity, const Vector3* lineOfSight,
                           const Vector3* sun)
{
    // Stays at pi when all three panels face away, which the search rejects as beyond its largest
    // flare angle.
    double best = kPi;
    for (double azimuth : kFlarePanelAzimuths) {
        double angle = SatellitePanelReflectionAngle(position, velocity, lineOfSight, sun, kFlarePanelTilt, azimuth);
        if (angle < best) best = angle;
    }
    return best;
}

// Smaller is brighter. One degree at 1000 km gives -1.97, since both logarithms vanish; the same
// angle at 2000 km adds 1.51 and gives -0.46.
float SatelliteFlareMagnitude(double reflectionAngle, double rangeKm)
{
    return static_cast<float>(5.0 * std::log10(rangeKm / 1000.0) + 2.7091 * std::log(reflectionAngle * kRadToDeg) -
                              1.9663);
}

// Samples the span with a step that shrinks from a minute to ten seconds while the satellite is
// up, and to one second near a flare. The brightest sample so far is kept in flares[count], and
// count moves on only when a later sample fails to improve it.
int FindSatelliteFlaresWithSky(const SatelliteFlareSky* sky, const SatelliteElements* elements, int maxCount,
                               SatelliteFlare* flares, double longitude, double latitude, double sunAltitudeLimit,
                               double lowestAltitude, double faintestMagnitude, double startJD, double endJD)
{
    // Written as a negation so that a NaN date also returns at once.
    if (!(startJD < endJD) || maxCount < 1) return 0;
    // Taken once at the element epoch and held in days for the whole search; added to the UT of a
    // sample, it gives the dynamical time that sunDirection expects.
    const double deltaT = DeltaT(0, elements->epoch) / kSecondsPerDay;
    const double sinSunLimit = std::sin(sunAltitudeLimit);
    const float kNone = std::numeric_limits<float>::infinity();
    float best = kNone;  // magnitude of the flare candidate being refined, +inf when none
    int count = 0;
    SGP4State state{};

    for (double t = startJD; t < endJD;) {
        double step = kCoarseStep;
        bool refined = false;  // this sample improved the pending candidate

        Vector3 sun;
        sky->sunDirection(t + deltaT, &sun);
        Vector3 observer;
        Matrix3 horizon;
        sky->observer(LocalSiderealTime(t, longitude), latitude, &observer, &horizon);
        // The third row of the equatorial-to-horizon matrix is the zenith in equatorial axes, so a
        // dot product with it is the sine of an altitude. The Sun can thus be compared with the
        // sine of its limit.
        Vector3 zenith = {horizon[2][0], horizon[2][1], horizon[2][2]};

        if (VectorDot(&sun, &zenith) <= sinSunLimit) {
            double p[3], v[3];
            // Element epochs are UT, so the time since epoch is counted in UT.
            SGP4Propagate(elements, p, v, &state, SatelliteMinutesSinceEpoch(t, elements->epoch));
            Vector3 position = {p[0], p[1], p[2]}, velocity = {v[0], v[1], v[2]};
            Vector3 lineOfSight;
            VectorSubtract(&position, &observer, &lineOfSight);
            Vector3 direction = lineOfSight;
            double range = VectorNormalize(&direction);
            double elevation = std::asin(VectorDot(&direction, &zenith));
            step = elevation > 0.0 ? kVisibleStep : kCoarseStep;

            if (elevation >= lowestAltitude) {
                Vector3 antiSun = {-sun.x, -sun.y, -sun.z}, radial = Unit(position);
                // The shadow is a cylinder one Earth radius wide behind the Earth: at a distance
                // of 2 Earth radii it covers the directions within 30 degrees of the point
                // opposite the Sun.
                bool inShadow = AngularSeparation(&radial, &antiSun) < std::asin(1.0 / VectorLength(&position));
                double angle = inShadow ? kPi : SatelliteFlareAngle(&position, &velocity, &lineOfSight, &sun);
                if (!inShadow && angle <= kLargestFlareAngle) {
                    float magnitude = SatelliteFlareMagnitude(angle, range * kEarthRadiusKm);
                    if (magnitude > faintestMagnitude) {
                        step = kFineStep;
                    } else if (magnitude < best) {
                        // The index stays below maxCount because the loop ends when count reaches
                        // it. A brighter sample overwrites the same entry.
                        SatelliteFlare& f = flares[count];
                        SafeStrCopy(f.name, elements->name, sizeof(f.name));
                        f.catalogueNumber = elements->catalogueNumber;
                        f.julianDate = t;
                        f.magnitude = magnitude;
                        f.reflectionAngle = angle;
                        f.elevation = elevation;
                        // Turns the direction into horizon axes in place, so the elevation, which
                        // needs the equatorial direction, has to be computed before this.
                        MatrixTransform(&horizon, &direction);
                        f.azimuth = Atan2Positive(direction.y, direction.x);
                        f.range = range;
                        best = magnitude;
                        step = kFineStep;
                        refined = true;
                    }
                }
            }
        }
        // A candidate that this sample did not improve has passed its brightest: count it.
        if (best != kNone && !refined) {
            best = kNone;
            // With a step of one second the fading flare would at once start a new candidate.
            step = kCoarseStep;
            if (++count >= maxCount) break;
        }
        t += step;
    }
    return count;
}
