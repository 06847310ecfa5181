// Flares of satellites with flat mirror-like antenna panels: the reflection angle of the panels
// toward an observer, the flare magnitude it gives, and the search for flares seen from a place.
#pragma once

#include "SGP4.h"
#include "SkyConstants.h"
#include "SkyMath.h"

#include <cstdint>

// One flare found; arrays of them belong to the caller.
struct SatelliteFlare {
    char name[32];
    int32_t catalogueNumber;
    double julianDate;  // UT of the brightest sample
    float magnitude;
    double reflectionAngle;  // radians, between the Sun and the mirrored line of sight
    double elevation;  // radians above the observer's horizon
    double azimuth;  // radians from north through east
    double range;  // observer to satellite, Earth radii
};

// Panel geometry: tilt and the azimuths of the three panels around the velocity.
constexpr double kFlarePanelTilt = -40.0 * kDegToRad;  // -40 degrees
constexpr double kFlarePanelAzimuths[3] = {0.0, (120.0 * kDegToRad), -(120.0 * kDegToRad)};

// Angle between the Sun and the line of sight mirrored in one panel, in radians; pi when the panel
// faces away from the observer. Vectors in any one frame; sun is a unit vector; lineOfSight is
// satellite position minus observer position.
double SatellitePanelReflectionAngle(const Vector3* position, const Vector3* velocity, const Vector3* lineOfSight,
                                     const Vector3* sun, double tilt, double azimuth);
// The smallest reflection angle of the three panels.
double SatelliteFlareAngle(const Vector3* position, const Vector3* velocity, const Vector3* lineOfSight,
                           const Vector3* sun);
float SatelliteFlareMagnitude(double reflectionAngle, double rangeKm);

// Flares seen from (longitude, latitude) between two UT Julian dates while the Sun is below
// sunAltitudeLimit and the satellite above lowestAltitude (radians), no fainter than
// faintestMagnitude. Writes at most maxCount flares and returns how many.
int FindSatelliteFlares(const SatelliteElements* elements, int maxCount, SatelliteFlare* flares, double longitude,
                        double latitude, double sunAltitudeLimit, double lowestAltitude, double faintestMagnitude,
                        double startJD, double endJD);

// Where the search takes the Sun and the observer from.
struct SatelliteFlareSky {
    // Unit vector toward the Sun, equatorial, for a dynamical-time Julian date.
    void (*sunDirection)(double jdTT, Vector3* sun);
    // Observer position (Earth radii, equatorial of date) and equatorial-to-horizon matrix for a
    // local sidereal time and geodetic latitude.
    void (*observer)(double localSiderealTime, double latitude, Vector3* position, Matrix3* horizon);
};

// The same search with the Sun and the observer taken from the given sky.
int FindSatelliteFlaresWithSky(const SatelliteFlareSky* sky, const SatelliteElements* elements, int maxCount,
                               SatelliteFlare* flares, double longitude, double latitude, double sunAltitudeLimit,
                               double lowestAltitude, double faintestMagnitude, double startJD, double endJD);
