#include "CosineSeries.h"

#include <cmath>
#include <immintrin.h>

namespace {

double SumScalar(const PackedSeries& s, double t)
{
    double sum = 0.0;
    for (int k = 0; k < s.count; ++k) sum += s.a[k] * cos(s.b[k] + s.c[k] * t);
    return sum;
}

// The vector paths are compiled for their instruction sets function by function (a target
// attribute, which both GCC and Clang honour) and chosen at run time from what the CPU offers.
#define ZENITHARA_AVX2 __attribute__((target("avx2")))
#define ZENITHARA_AVX512 __attribute__((target("avx512f")))

// libmvec's sine and cosine (the vector-function ABI names for AVX2 and AVX-512).
extern "C" ZENITHARA_AVX2 __m256d _ZGVdN4v_cos(__m256d);
extern "C" ZENITHARA_AVX2 __m256d _ZGVdN4v_sin(__m256d);

// Without FMA in the target the multiply and the add stay two roundings, as in the scalar loop.
ZENITHARA_AVX2 double SumAvx2(const PackedSeries& s, double t)
{
    const __m256d time = _mm256_set1_pd(t);
    __m256d sum = _mm256_setzero_pd();
    for (int k = 0; k < s.count; k += 4) {
        const __m256d angle = _mm256_add_pd(_mm256_loadu_pd(s.b + k), _mm256_mul_pd(_mm256_loadu_pd(s.c + k), time));
        sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_loadu_pd(s.a + k), _ZGVdN4v_cos(angle)));
    }
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, sum);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

ZENITHARA_AVX2 void SinCosAvx2(const double x[4], double s[4], double c[4])
{
    const __m256d angles = _mm256_loadu_pd(x);
    _mm256_storeu_pd(s, _ZGVdN4v_sin(angles));
    _mm256_storeu_pd(c, _ZGVdN4v_cos(angles));
}

extern "C" ZENITHARA_AVX512 __m512d _ZGVeN8v_cos(__m512d);

// The masked forms (all lanes) name every input, and the rounding forms keep the multiply and the
// add from being fused into one rounding.
ZENITHARA_AVX512 double SumAvx512(const PackedSeries& s, double t)
{
    const __m512d time = _mm512_set1_pd(t), zero = _mm512_setzero_pd();
    __m512d sum = zero;
    for (int k = 0; k < s.count; k += 8) {
        const __m512d product =
            _mm512_mask_mul_round_pd(zero, 0xFF, _mm512_loadu_pd(s.c + k), time, _MM_FROUND_CUR_DIRECTION);
        const __m512d angle =
            _mm512_mask_add_round_pd(zero, 0xFF, _mm512_loadu_pd(s.b + k), product, _MM_FROUND_CUR_DIRECTION);
        sum = _mm512_add_pd(sum, _mm512_mul_pd(_mm512_loadu_pd(s.a + k), _ZGVeN8v_cos(angle)));
    }
    alignas(64) double lanes[8];
    _mm512_store_pd(lanes, sum);
    return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
}

// Zero (the first) until chosen, so that a sum asked for before static initialisation runs plainly.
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

int PackedSeriesLength(int count) { return (count + 7) / 8 * 8; }

PackedSeries PackSeries(const SeriesTerm* terms, int count, double* a, double* b, double* c)
{
    const int length = PackedSeriesLength(count);
    for (int k = 0; k < length; k++) {
        a[k] = k < count ? terms[k].a : 0.0;
        b[k] = k < count ? terms[k].b : 0.0;
        c[k] = k < count ? terms[k].c : 0.0;
    }
    return PackedSeries{a, b, c, length};
}

double SumPackedSeries(const PackedSeries& series, double t)
{
    switch (kPath) {
    case Path::kAvx512: return SumAvx512(series, t);
    case Path::kAvx2: return SumAvx2(series, t);
    default: return SumScalar(series, t);
    }
}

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
