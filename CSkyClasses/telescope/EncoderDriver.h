// Digital setting circles: encoder boxes that report raw counts (protocols 50 to 59, turned into
// sky positions by the telescope's pointing model), setting-circle computers that report right
// ascension and declination (60, 61), the ServoCAT that also drives the mount (62) and the Sky
// Tracker with its own handshake (63). Every routine returns 0 or a telescope result code;
// positions cross as J2000 radians.
#pragma once

class CTelescope;

int EncoderBoxOpen(CTelescope& t);
int EncoderBoxGetRaDec(CTelescope& t, double* ra, double* dec);
int EncoderAddAlignmentReference(CTelescope& t, double ra, double dec);
// Reads the two counts of an encoder reply ("Q+01234-00567" or without the "Q"), axis 2 first.
bool EncoderParseReadings(const char* reply, int* axis2, int* axis1);

// The position of a setting-circle computer's 16-character reply: hours from its second
// character, degrees from its ninth. False unless both are numbers of the sky: hours 0 to 24,
// degrees -90 to +90.
bool DscParsePosition(const char* reply, double* hours, double* degrees);
// The Sky Tracker's position text (15 characters): hours at its start, degrees from its eighth
// character, within the same bounds.
bool SkyTrackerParsePosition(const char* text, double* hours, double* degrees);

int DscOpen(CTelescope& t);
int DscGetRaDec(CTelescope& t, double* ra, double* dec);
int DscSyncRaDec(CTelescope& t, double ra, double dec);
int ServoCatGotoRaDec(CTelescope& t, double ra, double dec);
int ServoCatStop(CTelescope& t);
int ServoCatMove(CTelescope& t, int directions, bool start);

int SkyTrackerOpen(CTelescope& t);
int SkyTrackerGetRaDec(CTelescope& t, double* ra, double* dec);
int SkyTrackerGotoRaDec(CTelescope& t, double ra, double dec);
int SkyTrackerSyncRaDec(CTelescope& t, double ra, double dec);
int SkyTrackerMove(CTelescope& t, int directions, bool start);
