#include "CosineSeries.h"

#include <cmath>
#include <immintrin.h>

namespace {

double SumScalar(const SeriesTerm* terms, int count, double t)
{
    double sum = 0.0;
    for (int k = 0; k < count; ++k) sum += terms[k].a * cos(terms[k].b + terms[k].c * t);
    return sum;
}

// The last terms of a series, padded to a whole vector with terms of amplitude 0, which add 0.
template <int kLanes>
struct PaddedTail {
    SeriesTerm terms[kLanes] = {};
    PaddedTail(const SeriesTerm* from, int count)
    {
        for (int i = 0; i < count; i++) terms[i] = from[i];
    }
};

#pragma GCC push_options
#pragma GCC target("avx2")

// libmvec's cosines (the vector-function ABI names of cos for AVX2 and AVX-512).
extern "C" __m256d _ZGVdN4v_cos(__m256d);

// Without FMA in the target the multiply and the add stay two roundings, as in the scalar loop.
__m256d AddFourTerms(__m256d sum, const SeriesTerm* q, __m256d time)
{
    const __m256d a = _mm256_set_pd(q[3].a, q[2].a, q[1].a, q[0].a);
    const __m256d b = _mm256_set_pd(q[3].b, q[2].b, q[1].b, q[0].b);
    const __m256d c = _mm256_set_pd(q[3].c, q[2].c, q[1].c, q[0].c);
    const __m256d angle = _mm256_add_pd(b, _mm256_mul_pd(c, time));
    return _mm256_add_pd(sum, _mm256_mul_pd(a, _ZGVdN4v_cos(angle)));
}

double SumAvx2(const SeriesTerm* terms, int count, double t)
{
    const __m256d time = _mm256_set1_pd(t);
    __m256d sum = _mm256_setzero_pd();
    int k = 0;
    for (; k + 4 <= count; k += 4) sum = AddFourTerms(sum, terms + k, time);
    if (k < count) sum = AddFourTerms(sum, PaddedTail<4>(terms + k, count - k).terms, time);
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, sum);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

extern "C" __m256d _ZGVdN4v_sin(__m256d);

void SinCosAvx2(const double x[4], double s[4], double c[4])
{
    const __m256d angles = _mm256_loadu_pd(x);
    _mm256_storeu_pd(s, _ZGVdN4v_sin(angles));
    _mm256_storeu_pd(c, _ZGVdN4v_cos(angles));
}

#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f")

extern "C" __m512d _ZGVeN8v_cos(__m512d);

__m512d AddEightTerms(__m512d sum, const SeriesTerm* q, __m512d time)
{
    // The terms' fields three doubles apart. The masked forms (all lanes) name every input, and
    // the rounding forms keep the multiply and the add from being fused into one rounding.
    const __m512i stride = _mm512_set_epi64(21, 18, 15, 12, 9, 6, 3, 0);
    const __m512d zero = _mm512_setzero_pd();
    const __m512d a = _mm512_mask_i64gather_pd(zero, 0xFF, stride, &q->a, 8);
    const __m512d b = _mm512_mask_i64gather_pd(zero, 0xFF, stride, &q->b, 8);
    const __m512d c = _mm512_mask_i64gather_pd(zero, 0xFF, stride, &q->c, 8);
    const __m512d product = _mm512_mask_mul_round_pd(zero, 0xFF, c, time, _MM_FROUND_CUR_DIRECTION);
    const __m512d angle = _mm512_mask_add_round_pd(zero, 0xFF, b, product, _MM_FROUND_CUR_DIRECTION);
    return _mm512_add_pd(sum, _mm512_mul_pd(a, _ZGVeN8v_cos(angle)));
}

double SumAvx512(const SeriesTerm* terms, int count, double t)
{
    const __m512d time = _mm512_set1_pd(t);
    __m512d sum = _mm512_setzero_pd();
    int k = 0;
    for (; k + 8 <= count; k += 8) sum = AddEightTerms(sum, terms + k, time);
    if (k < count) sum = AddEightTerms(sum, PaddedTail<8>(terms + k, count - k).terms, time);
    alignas(64) double lanes[8];
    _mm512_store_pd(lanes, sum);
    return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
}

#pragma GCC pop_options

enum class Path { kScalar, kAvx2, kAvx512 };

Path ChoosePath()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return Path::kAvx512;
    if (__builtin_cpu_supports("avx2")) return Path::kAvx2;
    return Path::kScalar;
}

const Path kPath = ChoosePath();

}  // namespace

void SinCosFour(const double x[4], double s[4], double c[4])
{
    if (kPath != Path::kScalar) {
        SinCosAvx2(x, s, c);
        return;
    }
    for (int i = 0; i < 4; i++) {
        s[i] = sin(x[i]);
        c[i] = cos(x[i]);
    }
}

double SumCosineSeries(const SeriesTerm* terms, int count, double t)
{
    const Path path = kPath;
    if (count < 2) return SumScalar(terms, count, t);
    switch (path) {
    case Path::kAvx512: return SumAvx512(terms, count, t);
    case Path::kAvx2: return SumAvx2(terms, count, t);
    default: return SumScalar(terms, count, t);
    }
}
