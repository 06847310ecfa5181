// The SiTech servo controller (protocol 80): two motors and two encoders spoken to in ASCII
// commands ended by a carriage return. "X" commands address the altitude or declination motor,
// "Y" commands the azimuth or right-ascension motor, "XX" commands read configuration values.
// Push-to mount types read their positions from the encoders through the telescope's pointing
// model; GoTo mount types from the motors. Every routine returns 0 or a telescope result code;
// positions cross as J2000 radians.
#pragma once

class CTelescope;

int SiTechOpen(CTelescope& t);
int SiTechGetRaDec(CTelescope& t, double* ra, double* dec);
int SiTechGotoRaDec(CTelescope& t, double ra, double dec);
int SiTechStop(CTelescope& t);
int SiTechSyncRaDec(CTelescope& t, double ra, double dec);
int SiTechMove(CTelescope& t, int directions, bool start);
int SiTechSetTracking(CTelescope& t, bool on);
int SiTechSetLatitude(CTelescope& t, double latitude);
