// Whether a place a mount reports lies on the sky: a driver takes a reply's place only when it
// does, and answers ScopeBadReply otherwise (a number beyond every range, or not a number, is a
// damaged or hostile reply, not a position).
#pragma once

#include <cmath>

// Right ascension in hours within a day either way, declination in degrees within the poles.
inline bool MountPlaceInRange(double hours, double degrees)
{
    return std::isfinite(hours) && std::isfinite(degrees) && std::fabs(hours) <= 24 && std::fabs(degrees) <= 90;
}

// The same for a horizon place: azimuth within a turn either way, altitude within the zenith and
// the nadir, both in degrees.
inline bool MountHorizonPlaceInRange(double azimuth, double altitude)
{
    return std::isfinite(azimuth) && std::isfinite(altitude) && std::fabs(azimuth) <= 360 && std::fabs(altitude) <= 90;
}
