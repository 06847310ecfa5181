// Mounts behind an HTTP mount-control program (protocol 87): each operation is one GET of a path
// under "/mount/" or of "/status"; every reply is a text of key=value lines describing the mount.
// Coordinates are J2000 (hours and degrees on the wire). Every routine returns 0 or a telescope
// result code; a mount that the program reports disconnected clears the link's connected flag.
#pragma once

#include <string>

class CTelescope;

int HttpMountOpen(CTelescope& t);
int HttpMountGetRaDec(CTelescope& t, double* ra, double* dec);
int HttpMountGotoRaDec(CTelescope& t, double ra, double dec);
// Starts or stops motion; no directions and start false stops both axes (the telescope's stop).
int HttpMountMove(CTelescope& t, int directions, bool start);
int HttpMountStop(CTelescope& t);

// Where the value of key starts in body (after the next "=" and any blanks), or nullptr.
const char* HttpMountValue(const char* body, const char* key);
// "mount.is_connected" begins with "true" (any case) or "1".
bool HttpMountIsConnected(const char* body);
