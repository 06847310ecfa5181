// StarBook and Sphinx controllers (protocols 75 and 76): every operation is one HTTP GET to the
// controller whose path and query carry the command; the short text reply holds "OK" or an error
// word. No connection is kept between requests. Every routine returns 0 or a telescope result
// code; positions cross as J2000 radians (the controller works in coordinates of date).
#pragma once

class CDeviceConnection;
class CTelescope;

// One request: the HTTP status, or -1 when no response arrived. body receives at most
// *bodyLength - 1 characters and a terminator; *bodyLength becomes the count read.
int StarBookRequest(CDeviceConnection& link, const char* path, char* body, long* bodyLength);

int StarBookGetRaDec(CTelescope& t, double* ra, double* dec);
int StarBookGotoRaDec(CTelescope& t, double ra, double dec);
int StarBookAlign(CTelescope& t, double ra, double dec);
int StarBookMove(CTelescope& t, int directions, bool start);
int StarBookStop(CTelescope& t);
int StarBookSetSpeed(CTelescope& t, int rate);
// offsetDays: the local zone with daylight saving.
int StarBookSetTime(CTelescope& t, double jd, double offsetDays);
int StarBookSetPlace(CTelescope& t, double longitude, double latitude, double offsetDays);
// The time, then the site.
int StarBookSendTimeAndLocation(CTelescope& t, bool daylightSaving, double jd, double timeZoneDays, double longitude,
                                double latitude);
