// The serial and HTTP drivers end a GoTo themselves: the first position read that finds the mount
// within half a degree of the GoTo target clears the telescope's slewing flag.
#pragma once

class CTelescope;

// ra, dec: the J2000 position just read, radians.
void EndGotoNearTarget(CTelescope& t, double ra, double dec);
