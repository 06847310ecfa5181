// The LX200 command family (protocols 1 to 20 and 96, and the read-out of 40 and 41): short
// ASCII commands framed by ":" and "#", exchanged through the device link's retried exchange.
// Every routine returns 0 or a telescope result code; positions cross as J2000 radians.
#pragma once

class CTelescope;

bool IsLx200Family(int protocolId);

int Lx200Open(CTelescope& t);
int Lx200GetRaDec(CTelescope& t, double* ra, double* dec);
int Lx200GotoRaDec(CTelescope& t, double ra, double dec);
int Lx200SyncRaDec(CTelescope& t, double ra, double dec);
int Lx200Move(CTelescope& t, int directions, bool start);
int Lx200SetSlewRate(CTelescope& t, int rate);
int Lx200SetSite(CTelescope& t, double longitude, double latitude, double timeZoneDays);
int Lx200SetDateTime(CTelescope& t, double jd, double timeZoneDays);
int Lx200SetTracking(CTelescope& t, bool on);
int Lx200SetHighPrecision(CTelescope& t, bool wanted);
int Lx200SendTargetRa(CTelescope& t, double raOfDate);
int Lx200SendTargetDec(CTelescope& t, double decOfDate);
bool Lx200ParseRa(const char* reply, double* radians);
bool Lx200ParseDec(const char* reply, double* radians);
// The reply to ":GEC#" (precise false: declination in 0.01 arcseconds, sign and 8 digits, then
// right ascension in milliseconds of time, 8 digits) or ":GEP#" (precise: right ascension in 0.01
// arcseconds, 9 digits), of date in radians. False for a reply too short, fields that are not
// wholly numbers, or values no sky position has.
bool Lx200ParseNumericPosition(const char* reply, bool precise, double* ra, double* dec);

int AstroPhysicsCheckVersion(CTelescope& t);
int AstroPhysicsCheckInitialized(CTelescope& t);
int AstroPhysicsInitialize(CTelescope& t, int parkPosition);
int AstroPhysicsStopAndTrack(CTelescope& t);
void AstroPhysicsPark(CTelescope& t, int parkPosition);
int AstroPhysicsReadStatus(CTelescope& t, unsigned char* status);
int AstroPhysicsCheckStatusBit(CTelescope& t);
int AstroPhysicsSendHa(CTelescope& t);
int AstroPhysicsSetParkPosition(CTelescope& t, int parkPosition);
