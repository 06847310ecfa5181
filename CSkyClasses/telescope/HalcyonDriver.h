// The telescope's operations for the smart telescope (scope protocol 92). Every operation turns
// into commands of the message layer (HalcyonClient.h) and reads the telescope's state only from
// the status cache; none waits for a reply. Right ascension and declination are J2000 radians
// both ways. Results: 0 or a telescope result code (-1 no open socket, -12 refused frame, -17
// imaging, -215 outside the slew limits, -216 refused, -218 no site).
#pragma once

#include <string>

#include "WebSocketClient.h"

class CTelescope;

// Resets the altitude limits to 0 and 90 degrees and opens the WebSocket; the socket's thread
// refreshes the status once it is open.
int HalcyonOpen(CTelescope& telescope);
// The mount's reported position once the telescope is ready and aligned; otherwise 0 with the
// outputs unchanged. A position read never moves the mount: a telescope that waits to be
// initialised is only noted (HalcyonInitializeWanted) until the user asks for HalcyonInitialize.
int HalcyonGetRaDec(CTelescope& telescope, double* ra, double* dec);
int HalcyonGotoRaDec(CTelescope& telescope, double ra, double dec);
// Starts motion in the directions given (1 north, 2 south, 4 east, 8 west) at the rate of the
// telescope's slew-rate index, or stops it (start false or no directions); a stop also ends a
// centring in progress.
int HalcyonMove(CTelescope& telescope, int directions, bool start);
int HalcyonStop(CTelescope& telescope);
// The requests sent, in order, each time the socket opens (on the socket's thread).
int HalcyonRefreshStatus(CTelescope& telescope);
// Reports a socket error on standard error: -401.
int HalcyonLogSocketError(CTelescope& telescope, const net::WebSocketErrorInfo& error);
// Asks the telescope to initialise (find its pointing) at the site, with the device's local date,
// time and time-zone name; fake asks it only to pretend. Only on the user's request: it moves
// the mount.
int HalcyonInitialize(CTelescope& telescope, bool fake);
// True from a position read that found the telescope idle and not ready until one finds it ready
// and aligned.
bool HalcyonInitializeWanted();
// The GoTo altitude limits, given in whole degrees; stored in radians.
int HalcyonSetAltitudeLimits(CTelescope& telescope, int lowestDegrees, int highestDegrees);
void HalcyonGetAltitudeLimits(double* lowest, double* highest);
// The two-letter country of the built-in city nearest to the site ("" without cities).
std::string HalcyonSiteCountryCode(const CTelescope& telescope);
