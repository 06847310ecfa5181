// Sums of series terms A cos(B + C t), the bulk of the planetary theories' work. A series is first
// packed: its amplitudes, phases and rates in three arrays, padded with terms of amplitude 0 (which
// add 0) to a multiple of the vector width. On processors with AVX-512 or AVX2, eight or four terms
// are then taken at a time through the C library's vector cosine (libmvec, within 4 ulp of the scalar
// cosine); elsewhere one at a time. Each argument B + C t is formed exactly as a plain loop forms
// it, so the sums differ from the plain loop's by rounding only.
#pragma once

#include "TheoryTables.h"

struct PackedSeries {
    const double* a = nullptr;
    const double* b = nullptr;
    const double* c = nullptr;
    int count = 0;  // a multiple of the vector width in use (eight with AVX-512, else four)
    // The largest |B| and |C| of the terms: bound the arguments at a time.
    double largestPhase = 0.0, largestRate = 0.0;
};

// The packed length of a series of count terms.
int PackedSeriesLength(int count);
// Writes the packed arrays (PackedSeriesLength(count) values each) and returns the packed series.
PackedSeries PackSeries(const SeriesTerm* terms, int count, double* a, double* b, double* c);
double SumPackedSeries(const PackedSeries& series, double t);

// The series and its first four derivatives in t, from one pass that takes the sine and the cosine
// of every argument together. The series at a nearby time t + h then follows from Taylor's formula
// (SeriesNear) without a cosine per term; the error of that is below
// FifthDerivativeBound(series) * |h|^5 / 120 plus rounding.
void SumPackedSeriesDerivatives(const PackedSeries& series, double t, double derivatives[5]);
inline double SeriesNear(const double d[5], double h)
{
    return d[0] + h * (d[1] + h * (d[2] * 0.5 + h * (d[3] * (1.0 / 6.0) + h * (d[4] * (1.0 / 24.0)))));
}
// The sum of |A| |C|^5 over the terms: no fifth derivative of the series exceeds it.
double FifthDerivativeBound(const PackedSeries& series);

// Sines and cosines of four angles at once, the same way (AVX2's four lanes where there are).
void SinCosFour(const double x[4], double s[4], double c[4]);
