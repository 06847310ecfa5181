#include "CosineSeries.h"

#include <cmath>
#include <immintrin.h>

namespace {

double SumScalar(const SeriesTerm* terms, int count, double t, double sum)
{
    for (int k = 0; k < count; ++k) sum += terms[k].a * cos(terms[k].b + terms[k].c * t);
    return sum;
}

#pragma GCC push_options
#pragma GCC target("avx2")

// libmvec's four-lane cosine (the vector-function ABI name of cos for AVX2).
extern "C" __m256d _ZGVdN4v_cos(__m256d);

// Without FMA in the target the multiply and the add stay two roundings, as in the scalar loop.
double SumAvx2(const SeriesTerm* terms, int count, double t)
{
    const __m256d time = _mm256_set1_pd(t);
    __m256d sum = _mm256_setzero_pd();
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        const SeriesTerm* q = terms + k;
        const __m256d a = _mm256_set_pd(q[3].a, q[2].a, q[1].a, q[0].a);
        const __m256d b = _mm256_set_pd(q[3].b, q[2].b, q[1].b, q[0].b);
        const __m256d c = _mm256_set_pd(q[3].c, q[2].c, q[1].c, q[0].c);
        const __m256d angle = _mm256_add_pd(b, _mm256_mul_pd(c, time));
        sum = _mm256_add_pd(sum, _mm256_mul_pd(a, _ZGVdN4v_cos(angle)));
    }
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, sum);
    return SumScalar(terms + k, count - k, t, (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]));
}

#pragma GCC pop_options

}  // namespace

double SumCosineSeries(const SeriesTerm* terms, int count, double t)
{
    static const bool haveAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    if (haveAvx2 && count >= 8) return SumAvx2(terms, count, t);
    return SumScalar(terms, count, t, 0.0);
}
