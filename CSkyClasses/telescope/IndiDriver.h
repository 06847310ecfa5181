// Mounts published by an INDI server (protocol 1001): the telescope operations mapped onto the
// standard INDI telescope properties of the device named in the telescope. The position comes from
// the cache that the shared INDI client keeps per device (CINDIClient); property vectors are
// changed and sent from the thread that drives the telescope. Coordinates on the wire are of date
// (hours and degrees); every routine takes and returns J2000 radians and returns 0 or a telescope
// result code.
#pragma once

#include <cstdint>

class CTelescope;

// Connects the device (the device link) and fills the capability word.
int IndiOpen(CTelescope& t);
int IndiGetRaDec(CTelescope& t, double* ra, double* dec);
int IndiGotoRaDec(CTelescope& t, double ra, double dec);
int IndiSyncRaDec(CTelescope& t, double ra, double dec);
// Directions 1 north, 2 south, 4 east, 8 west, started or stopped; any other direction aborts all
// motion (the telescope's stop).
int IndiMove(CTelescope& t, int direction, bool on);
int IndiStop(CTelescope& t);
// Slew-rate index 1 (slowest) to 4 (fastest), mapped onto the members of "TELESCOPE_SLEW_RATE".
int IndiSetSlewRate(CTelescope& t, int index);
// The mount type given to INDI presets.
int IndiDefaultMountType();
// The capability bits among requested that the device's properties allow; 0 for an unknown device.
uint32_t IndiReadCapabilities(CTelescope& t, uint32_t requested);
// The member (1 to members) of a slew-rate vector with that many members for index 1 to 4.
int IndiSlewRateMember(int index, int members);
