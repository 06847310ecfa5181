/*
 * Corrects a mount's position in software. A sync stores the difference between the target and the
 * mount's own reading in the telescope object, and ApplySyncOffset adds it, multiplied by sign, to
 * positions less than 10 degrees from the sync point.
 */
#include "SoftwareSync.h"

#include <algorithm>

#include "CTelescope.h"
#include "SkyConstants.h"
#include "TelescopeResults.h"

void ApplySyncOffset(const CTelescope& t, double& ra, double& dec, double sign)
{
    if (!t.aligned || AngularSeparationLonLat(ra, dec, t.syncRA, t.syncDec) >= 10 * kDegToRad) return;
    ra = NormalizeAngle2Pi(ra + sign * t.syncOffsetRA);
    dec = std::clamp(dec + sign * t.syncOffsetDec, -kHalfPi, kHalfPi);
}

void EndGotoNearTarget(CTelescope& t, double ra, double dec)
{
    if (t.isSlewing && AngularSeparationLonLat(ra, dec, t.targetRA, t.targetDec) < 0.5 * kDegToRad) t.isSlewing = false;
}

int ReadWithoutSyncOffset(CTelescope& t, PositionReader read, double* ra, double* dec)
{
    const double keptRa = t.syncOffsetRA, keptDec = t.syncOffsetDec;
    // Cleared during the read, which may apply the offset itself; a new offset has to be measured
    // from the uncorrected position.
    t.syncOffsetRA = t.syncOffsetDec = 0;
    const int result = read(t, ra, dec);
    t.syncOffsetRA = keptRa;
    t.syncOffsetDec = keptDec;
    return result;
}

void StoreSyncOffset(CTelescope& t, double targetRa, double targetDec, double mountRa, double mountDec)
{
    // Can be nearly a whole turn when the two lie either side of 0; ApplySyncOffset normalizes the
    // sum.
    t.syncOffsetRA = targetRa - mountRa;
    t.syncOffsetDec = targetDec - mountDec;
    t.aligned = true;
}

int SoftwareSyncRaDec(CTelescope& t, PositionReader read, double ra, double dec)
{
    double mountRa = 0, mountDec = 0;
    const int result = ReadWithoutSyncOffset(t, read, &mountRa, &mountDec);
    if (result != ScopeSuccess) return result;
    if (AngularSeparationLonLat(ra, dec, mountRa, mountDec) > kDegToRad) return ScopeAlignmentTooFar;
    StoreSyncOffset(t, ra, dec, mountRa, mountDec);
    return ScopeSuccess;
}
