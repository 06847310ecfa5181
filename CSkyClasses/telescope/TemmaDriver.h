// Temma 2 German equatorial mounts (protocol 70): short ASCII commands ended by CR LF, replies
// ended by LF. The mount works in coordinates of date, must be told the local sidereal time
// before each GoTo or sync, and reports the side of the pier it is on. Every routine returns 0
// or a telescope result code; positions cross as J2000 radians.
#pragma once

class CTelescope;

int TemmaOpen(CTelescope& t);
int TemmaGetRaDec(CTelescope& t, double* ra, double* dec);
int TemmaGotoRaDec(CTelescope& t, double ra, double dec);
int TemmaSyncRaDec(CTelescope& t, double ra, double dec);
// Starts (start true) or stops motion in the directions given; no directions and start false
// stops everything.
int TemmaMove(CTelescope& t, int directions, bool start);
int TemmaSetLatitude(CTelescope& t, double latitude);
int TemmaSetSiderealTime(CTelescope& t, double jdUT, double longitude);
int TemmaSwitchSide(CTelescope& t);
// The telescope's stop and its time and site: the latitude, then the sidereal time.
int TemmaStop(CTelescope& t);
int TemmaSendTimeAndLocation(CTelescope& t, bool daylightSaving, double jd, double timeZoneDays, double longitude,
                             double latitude);
