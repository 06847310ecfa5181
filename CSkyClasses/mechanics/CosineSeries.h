// Sums of series terms A cos(B + C t), the bulk of the planetary theories' work. On processors
// with AVX2 four terms are taken at a time through the C library's vector cosine (libmvec, within
// 4 ulp of the scalar cosine); elsewhere, or for the last terms, one at a time. Each argument
// B + C t is formed exactly as the scalar loop forms it, so the two sums differ by rounding only.
#pragma once

#include "TheoryTables.h"

double SumCosineSeries(const SeriesTerm* terms, int count, double t);
