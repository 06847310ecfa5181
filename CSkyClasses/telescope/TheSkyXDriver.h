// Mounts driven through the TheSkyX application (protocol 85): each operation sends one complete
// JavaScript program over TCP that connects TheSkyX's telescope object and does one thing; the
// answer is the script's Out value followed by "|" and a status text. TheSkyX works in
// coordinates of date. Every routine returns 0 or a telescope result code.
#pragma once

#include <cstddef>

class CTelescope;

int SkyXOpen(CTelescope& t);
int SkyXGetRaDec(CTelescope& t, double* ra, double* dec);
int SkyXGotoRaDec(CTelescope& t, double ra, double dec);
int SkyXSyncRaDec(CTelescope& t, double ra, double dec);
int SkyXMove(CTelescope& t, int directions, bool start);
// Aborts a GoTo in progress; without one nothing is sent.
int SkyXStop(CTelescope& t);

// The scripts with their numbers filled in (0 when the text did not fit).
size_t SkyXTargetScript(bool sync, double hoursOfDate, double degreesOfDate, char* out, size_t capacity);
size_t SkyXMotionScript(int command, int direction, int rate, char* out, size_t capacity);
