// The software sync of mounts and setting circles that cannot be synced themselves: an offset
// between what the mount reports and the sky, used only near the position synced on, and the end
// of a GoTo when a position read finds the mount near its target. Positions are J2000 radians.
#pragma once

class CTelescope;

using PositionReader = int (*)(CTelescope&, double* ra, double* dec);

// Adds (sign +1, a position read) or removes (sign -1, a GoTo target) the sync offset when it is
// in use and the position lies within 10 degrees of the synced position.
void ApplySyncOffset(const CTelescope& t, double& ra, double& dec, double sign);
// Ends the GoTo in progress when the position lies within half a degree of its target.
void EndGotoNearTarget(CTelescope& t, double ra, double dec);
// Reads the mount's own position with the sync offset left out (the offset is kept).
int ReadWithoutSyncOffset(CTelescope& t, PositionReader read, double* ra, double* dec);
// Keeps target minus mount position as the offset and marks it in use.
void StoreSyncOffset(CTelescope& t, double targetRa, double targetDec, double mountRa, double mountDec);
// The whole software sync: the mount must lie within 1 degree of the target (else -207).
int SoftwareSyncRaDec(CTelescope& t, PositionReader read, double ra, double dec);
