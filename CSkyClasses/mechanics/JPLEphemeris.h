// A reader for JPL's development ephemerides in their binary form (a header record, a record of
// constants, then fixed-length records of Chebyshev coefficients), in either byte order: opening
// and checking a file, its header values, and the position and velocity of one body relative to
// another for a Julian date (TDB), with a one-record cache. A handle is used by one thread.
// Failure: null (an open that failed, with the reason in JPLEphemerisLastError), negative codes.
#pragma once

#include <cstdio>

struct DEEphemeris;

// Opens a file. names (6 characters a constant, not terminated) and values (NCON reals) may be
// null; with a values buffer NCON constants are read into it. Null on failure.
DEEphemeris* OpenJPLEphemeris(const char* path, char* names, double* values);
void CloseJPLEphemeris(DEEphemeris* handle);
// The last open's result: 0 after success, -9 before the first attempt, else the failure code.
int JPLEphemerisLastError();
// Number of constants of an open file.
int JPLEphemerisConstantCount(const DEEphemeris* handle);

// Code 0 the start Julian date, 8 the end, 16 the record span in days, 28 the AU in km, 36 the
// Earth-Moon mass ratio; -1 for any other code.
double JPLEphemerisConstant(const DEEphemeris* handle, int code);

// Targets and centres 1 to 9 Mercury to Pluto (3 the Earth), 10 the Moon, 11 the Sun, 12 the
// solar-system barycentre, 13 the Earth-Moon barycentre; targets only: 14 nutations, 15
// librations, 16 lunar mantle angular velocity, 17 TT - TDB. Writes 3 (or with velocity 6)
// values: AU and AU per day for 1 to 13, the file's units for 14 to 17. 0, or -1 outside the file,
// -2 a short record, -3 a quantity the file lacks, -5 a bad code, -6 a failed seek.
int JPLEphemerisState(DEEphemeris* handle, int target, int centre, double* out, bool velocity, double jd);

// The quantities the list asks for (list[q] = 0 not wanted, 1 position, 2 with rate, 3 with
// acceleration), barycentric or heliocentric, into rows[13][6] (bodies in AU) and extra (the
// others, in the file's units, 6 values per quantity 11 to 14 from extra[0]).
int JPLEphemerisInterpolate(DEEphemeris* handle, const int list[15], double rows[13][6], double* extra,
                            bool barycentric, double jd);

// Reverses the bytes of each 64-bit value in place.
void SwapDoubles(double* values, long count);
