// Sums of series terms A cos(B + C t), the bulk of the planetary theories' work. On processors
// with AVX-512 or AVX2, eight or four terms are taken at a time through the C library's vector
// cosine (libmvec, within 4 ulp of the scalar cosine); elsewhere one at a time. Each argument
// B + C t is formed exactly as the scalar loop forms it, so the sums differ by rounding only.
#pragma once

#include "TheoryTables.h"

double SumCosineSeries(const SeriesTerm* terms, int count, double t);

// Sines and cosines of four angles at once, the same way (AVX2's four lanes where there are).
void SinCosFour(const double x[4], double s[4], double c[4]);
