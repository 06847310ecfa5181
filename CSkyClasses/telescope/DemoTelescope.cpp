#include "DemoTelescope.h"

#include <cmath>

#include "CTelescope.h"
#include "SkyConstants.h"
#include "SocketUtilities.h"
#include "TelescopeResults.h"

namespace {

constexpr double kSiderealRadiansPerDay = 6.300388098915473;

// Step per read of the direction buttons for a slew-rate index, dt in milliseconds.
double ButtonStep(int rate, double dt)
{
    switch (rate) {
    case 1: return dt * 30 / 1000 * kArcsecToRad;
    case 2: return dt * 480 / 1000 * kArcsecToRad;
    case 3: return dt * 2 / 1000 * kDegToRad;
    case 4: return dt * 8 / 1000 * kDegToRad;
    default: return 0;
    }
}

}  // namespace

int DemoOpen(CTelescope& t)
{
    t.horizonToJ2000(kHalfPi, 0, &t.lastRA, &t.lastDec);
    return ScopeSuccess;
}

int DemoClose(CTelescope& t)
{
    t.lastRA = t.lastDec = 0;
    return ScopeSuccess;
}

int DemoGotoRaDec(CTelescope& t, double ra, double dec)
{
    t.targetRA = ra;
    t.targetDec = dec;
    t.isSlewing = true;
    return ScopeSuccess;
}

int DemoSyncRaDec(CTelescope& t, double ra, double dec)
{
    t.lastRA = t.targetRA = ra;
    t.lastDec = t.targetDec = dec;
    return ScopeSuccess;
}

int DemoGetRaDec(CTelescope& t, double* outRa, double* outDec)
{
    double ra = t.lastRA, dec = t.lastDec;
    const double dt = GetTimeMs() - t.previousReadTime;

    if (t.mountType == 4 && t.previousReadTime > 0) {
        // An alt-az push-to mount stands still while the sky turns under it.
        double dateRa, dateDec;
        t.j2000ToDate(ra, dec, &dateRa, &dateDec);
        dateRa = NormalizeAngle2Pi(dateRa + dt / 1000 / 86400 * kSiderealRadiansPerDay);
        t.dateToJ2000(dateRa, dateDec, outRa, outDec);
        return ScopeSuccess;
    }

    if (t.isSlewing) {
        const double step = dt * 8 / 1000 * kDegToRad;
        double dateRa, dateDec, targetRa, targetDec;
        t.j2000ToDate(ra, dec, &dateRa, &dateDec);
        t.j2000ToDate(t.targetRA, t.targetDec, &targetRa, &targetDec);
        const double dRa = NormalizeAnglePi(dateRa - targetRa);
        if (std::fabs(dRa) < step)
            dateRa = targetRa;
        else
            dateRa = NormalizeAngle2Pi(dateRa + (dRa < 0 ? step : -step));
        const double dDec = dateDec - targetDec;
        if (std::fabs(dDec) < step)
            dateDec = targetDec;
        else
            dateDec += dDec < 0 ? step : -step;
        if (dateRa == targetRa && dateDec == targetDec) t.isSlewing = false;
        t.dateToJ2000(dateRa, dateDec, outRa, outDec);
        return ScopeSuccess;
    }

    if (t.motionFlags == 0) {
        *outRa = ra;
        *outDec = dec;
        return ScopeSuccess;
    }

    const double step = ButtonStep(t.slewRate, dt);
    const int flags = t.motionFlags;
    if (t.mountType == 4 || t.mountType == 5) {
        double azimuth, altitude;
        t.j2000ToHorizon(ra, dec, &azimuth, &altitude);
        if (flags & CTelescope::North) altitude = std::min(altitude + step, kHalfPi);
        if (flags & CTelescope::South) altitude = std::max(altitude - step, -kHalfPi);
        if (flags & CTelescope::East) azimuth = NormalizeAngle2Pi(azimuth - step);
        if (flags & CTelescope::West) azimuth = NormalizeAngle2Pi(azimuth + step);
        t.horizonToJ2000(azimuth, altitude, outRa, outDec);
    } else {
        double dateRa, dateDec;
        t.j2000ToDate(ra, dec, &dateRa, &dateDec);
        if (flags & CTelescope::North) dateDec = std::min(dateDec + step, kHalfPi);
        if (flags & CTelescope::South) dateDec = std::max(dateDec - step, -kHalfPi);
        if (flags & CTelescope::East) dateRa += step;
        if (flags & CTelescope::West) dateRa -= step;
        t.dateToJ2000(NormalizeAngle2Pi(dateRa), dateDec, outRa, outDec);
    }
    return ScopeSuccess;
}
