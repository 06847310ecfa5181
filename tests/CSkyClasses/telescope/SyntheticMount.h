// A push-to mount with known errors for the pointing tests: encoders with a given count per turn
// and zero points, and a tilted azimuth axis. Its readings for a sky position are what a real
// mount of that make would report; a fitted model must give the position back.
#pragma once

#include <cmath>
#include <cstdint>

#include "CTelescope.h"
#include "PointingModel.h"

struct SyntheticMount {
    int32_t ticks2 = 40000, ticks1 = 40000;
    PointingModel truth{};

    SyntheticMount(double zero2, double zero1, double tilt1, double tilt2)
    {
        truth[kAzRate] = 2 * M_PI / ticks2;
        truth[kAltRate] = 2 * M_PI / ticks1;
        truth[kAzZero] = zero2;
        truth[kAltZero] = zero1;
        truth[kTilt1] = tilt1;
        truth[kTilt2] = tilt2;
    }

    // The whole counts the encoders show while the telescope points at the J2000 position,
    // each wrapped into one turn as an encoder box reports it.
    void readings(const CTelescope& t, double ra, double dec, int32_t* raw2, int32_t* raw1) const
    {
        double axis2, axis1, r2, r1;
        t.j2000ToMountAxes(ra, dec, &axis2, &axis1);
        PointingModelSkyToAxes(truth, r2, r1, axis1, axis2);
        *raw2 = static_cast<int32_t>(std::lround(r2)) % ticks2;
        *raw1 = static_cast<int32_t>(std::lround(r1)) % ticks1;
        if (*raw2 < 0) *raw2 += ticks2;
    }
};

// A J2000 position of the sky at the telescope's azimuth and altitude (degrees).
inline void SkyAt(const CTelescope& t, double azimuthDeg, double altitudeDeg, double* ra, double* dec)
{
    t.horizonToJ2000(azimuthDeg * M_PI / 180, altitudeDeg * M_PI / 180, ra, dec);
}

inline double Separation(double ra1, double dec1, double ra2, double dec2)
{
    return std::acos(
        std::clamp(std::sin(dec1) * std::sin(dec2) + std::cos(dec1) * std::cos(dec2) * std::cos(ra1 - ra2), -1.0, 1.0));
}
