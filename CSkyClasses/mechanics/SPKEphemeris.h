// A reader for the SPICE SPK ephemeris files that carry a JPL ephemeris as Chebyshev polynomials:
// DAF files with two reals and six integers per summary, whose segments of data type 2 are read
// whole into one process-wide table, in either byte order. Positions in kilometres relative to a
// centre, times in seconds past J2000 (TDB). The table is unlocked: main thread only.
// Failure: -1 (no file, a damaged file, no record for the time), -2 (a load already running).
#pragma once

#include <cstdio>

// Loads the file open on stream, which starts at the byte offset, in place of the table.
int SPKLoad(const char* path, FILE* stream, long offset);
// Frees every segment; the table becomes empty and names no file.
void SPKUnload();
// The path of the loaded file, empty before any successful load.
const char* SPKCurrentPath();
// A count that changes whenever the table is emptied or loaded: states kept from the table are
// stale once it differs from the count seen when they were taken.
unsigned SPKTableGeneration();

// The record covering time t of the first segment of this target and centre: its coefficients
// (x, then y, then z), their number, the record's middle time and half-length in seconds.
int SPKFindSegment(int target, int centre, const double** coefficients, int* count, double* mid, double* radius,
                   double t);
// Position (km) of a target relative to a centre at t.
int SPKPosition(int target, int centre, double* x, double* y, double* z, double t);
// Position (km) and velocity (km per day) of a target relative to a centre at t. The velocity is
// the derivative of the polynomials over the record's own half-length.
int de408_calculate_position_and_velocity(int target, int centre, double* x, double* y, double* z, double* vx,
                                          double* vy, double* vz, double t);
