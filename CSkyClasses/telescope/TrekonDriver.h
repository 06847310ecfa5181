// The maker's hand controls and the hand controls that speak their serial protocol (protocols
// 22 to 28 and 30 to 35): one command letter, followed for some commands by raw bytes or
// hexadecimal text, answered by a reply ending with "#". Positions travel as 32-bit fractions of
// a turn. Protocol 29 is the model-driven variant: the hand control reports raw axis positions and
// takes axis rates, and the telescope's pointing model points the mount. Every routine returns 0
// or a telescope result code; positions cross as J2000 radians.
#pragma once

#include <cstdint>

class CTelescope;

int TrekonOpen(CTelescope& t);
int TrekonGetRaDec(CTelescope& t, double* ra, double* dec);
int TrekonGotoRaDec(CTelescope& t, double ra, double dec);
int TrekonSyncRaDec(CTelescope& t, double ra, double dec);
int TrekonMove(CTelescope& t, int directions, bool start);
int TrekonSetSlewRate(CTelescope& t, int rate);
int TrekonSetDateTime(CTelescope& t, bool daylightSaving, double jd, double standardOffsetDays);
int TrekonSetSite(CTelescope& t, double longitude, double latitude);
int TrekonReadTrackingMode(CTelescope& t, int32_t* mode);
// Fixed-rate slew (rate 0 to +-9) of one axis: 0 azimuth or right ascension, 1 altitude or
// declination.
int TrekonSlewAxis(CTelescope& t, int rate, int axis);
// Variable-rate motion of one axis in arcseconds per second (0 stops it).
int TrekonSetAxisRate(CTelescope& t, int axis, double arcsecondsPerSecond);
// A position reply "%08X,%08X#" to two angles in degrees; false when malformed or out of range.
bool TrekonParsePosition(const char* reply, double* raDegrees, double* decDegrees);

int TrekonModelOpen(CTelescope& t);
int TrekonModelGetRaDec(CTelescope& t, double* ra, double* dec);
int TrekonModelGotoRaDec(CTelescope& t, double ra, double dec);
int TrekonModelSyncRaDec(CTelescope& t, double ra, double dec);
int TrekonModelMove(CTelescope& t, int directions, bool start);
int TrekonModelSetSlewRate(CTelescope& t, int rate);
// Axis rate (arcseconds per second) that closes an error of the given arcseconds.
double TrekonModelRateStep(double errorArcseconds);
