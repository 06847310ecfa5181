// The engine's flare search: the Sun from the low-precision solar series, the observer on the
// reference ellipsoid with the horizon of the local sidereal time.
#include "SatelliteFlares.h"

#include "Calendars.h"
#include "LowPrecision.h"
#include "Reductions.h"

namespace {

// The Sun's direction, turned to the equator with the obliquity of J2000.
void EngineSunDirection(double jdTT, Vector3* sun)
{
    double longitude = 0.0;
    LowPrecisionSunPosition(jdTT, &longitude, nullptr, nullptr);
    EclipticToEquatorialVector(kJ2000, longitude, 0.0, 1.0, sun);
}

void EngineObserver(double localSiderealTime, double latitude, Vector3* position, Matrix3* horizon)
{
    GeodeticToCartesian(&position->x, &position->y, &position->z, localSiderealTime, latitude, 0.0, 1.0,
                        kEarthFlattening);
    HorizonMatrix(horizon, 1, localSiderealTime, latitude);
}

constexpr SatelliteFlareSky kEngineSky = {EngineSunDirection, EngineObserver};

}  // namespace

int FindSatelliteFlares(const SatelliteElements* elements, int maxCount, SatelliteFlare* flares, double longitude,
                        double latitude, double sunAltitudeLimit, double lowestAltitude, double faintestMagnitude,
                        double startJD, double endJD)
{
    return FindSatelliteFlaresWithSky(&kEngineSky, elements, maxCount, flares, longitude, latitude, sunAltitudeLimit,
                                      lowestAltitude, faintestMagnitude, startJD, endJD);
}
