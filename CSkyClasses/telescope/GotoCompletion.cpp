#include "GotoCompletion.h"

#include "CTelescope.h"
#include "SkyMath.h"

void EndGotoNearTarget(CTelescope& t, double ra, double dec)
{
    constexpr double kHalfDegree = 0.5 * 0.017453292519943295;
    if (t.isSlewing && AngularSeparationLonLat(ra, dec, t.targetRA, t.targetDec) < kHalfDegree) t.isSlewing = false;
}
