#include "CosineSeries.h"

#include "ReducedSinCos.h"

#include <algorithm>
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

// ---------------------------------------------------------------------------------------------
// Derivatives: one sine and cosine per term, by the reduced-angle form (ReducedSinCos.h).
using namespace reducedsincos;

// Keeps the compiler from fusing a product into the sum that follows it, so that an argument
// B + C t is rounded twice, as the plain sums round it. A macro, so that the register constraint
// is checked inside the caller, whose instruction set allows the vector's width.
#define Unfused(v) __asm__("" : "+x"(v))

// The n-th derivative of A cos(B + C t) is A C^n times cos, -sin, -cos, sin, cos for n = 0 to 4:
// the five sums take the products A C^n and the sine or cosine the order asks for.
void DerivativesScalar(const PackedSeries& s, double t, double d[5])
{
    double sum[5] = {0, 0, 0, 0, 0};
    for (int k = 0; k < s.count; ++k) {
        double product = s.c[k] * t;
        Unfused(product);
        const double angle = s.b[k] + product;
        const double sine = sin(angle), cosine = cos(angle);
        const double a1 = s.a[k] * s.c[k], a2 = a1 * s.c[k], a3 = a2 * s.c[k], a4 = a3 * s.c[k];
        sum[0] += s.a[k] * cosine;
        sum[1] -= a1 * sine;
        sum[2] -= a2 * cosine;
        sum[3] += a3 * sine;
        sum[4] += a4 * cosine;
    }
    for (int n = 0; n < 5; n++) d[n] = sum[n];
}

#define ZENITHARA_AVX2_FMA __attribute__((target("avx2,fma")))
// For the steps of the loops: a call would keep the sums in memory across it.
#define ZENITHARA_AVX2_FMA_INLINE __attribute__((target("avx2,fma"), always_inline)) inline

// c[0] + c[1] z + c[2] z^2 + c[3] z^3, and the polynomials of ReducedAnglePair's order, its powers
// of z taken in pairs, so that the pairs are evaluated side by side rather than one after another.
ZENITHARA_AVX2_FMA_INLINE __m256d Cubic4(const double* c, __m256d z, __m256d z2)
{
    return _mm256_fmadd_pd(z2, _mm256_fmadd_pd(z, _mm256_set1_pd(c[3]), _mm256_set1_pd(c[2])),
                           _mm256_fmadd_pd(z, _mm256_set1_pd(c[1]), _mm256_set1_pd(c[0])));
}

// Sine and cosine of four angles below the limit by the reduced-angle form. The nearest quarter
// turn n is rounded as x (2 / pi) + kRoundingShift rounds it, which leaves n mod 4 in the low bits of
// that sum: bit 0 swaps the pair (blendv takes the sign bit, where a shift by 63 puts it), bit 1
// negates the sine (quarters 2 and 3), and bit 1 of n + 1 the cosine (quarters 1 and 2).
ZENITHARA_AVX2_FMA_INLINE void SinCosQuarters4(__m256d x, __m256d* sine, __m256d* cosine)
{
    __m256d product = _mm256_mul_pd(x, _mm256_set1_pd(kTwoOverPi));
    Unfused(product);
    const __m256d shifted = _mm256_add_pd(product, _mm256_set1_pd(kRoundingShift));
    const __m256d n = _mm256_sub_pd(shifted, _mm256_set1_pd(kRoundingShift));
    __m256d r = _mm256_fnmadd_pd(n, _mm256_set1_pd(kHalfPi1), x);
    r = _mm256_fnmadd_pd(n, _mm256_set1_pd(kHalfPi2), r);
    r = _mm256_fnmadd_pd(n, _mm256_set1_pd(kHalfPi3), r);
    const __m256d z = _mm256_mul_pd(r, r), z2 = _mm256_mul_pd(z, z), z4 = _mm256_mul_pd(z2, z2);
    const __m256d ps = _mm256_fmadd_pd(z4, Cubic4(kSine + 4, z, z2), Cubic4(kSine, z, z2));
    const __m256d pc = _mm256_fmadd_pd(
        z4, _mm256_fmadd_pd(_mm256_mul_pd(z2, z2), _mm256_set1_pd(kCosine[8]), Cubic4(kCosine + 4, z, z2)),
        Cubic4(kCosine, z, z2));
    const __m256d s = _mm256_fmadd_pd(_mm256_mul_pd(r, z), ps, r);
    const __m256d c = _mm256_fmadd_pd(z, pc, _mm256_set1_pd(1.0));
    const __m256i quarter = _mm256_castpd_si256(shifted);
    const __m256d odd = _mm256_castsi256_pd(_mm256_slli_epi64(quarter, 63)), sign = _mm256_set1_pd(-0.0);
    const __m256d sineSign = _mm256_and_pd(_mm256_castsi256_pd(_mm256_slli_epi64(quarter, 62)), sign);
    const __m256d cosineSign = _mm256_and_pd(
        _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_add_epi64(quarter, _mm256_set1_epi64x(1)), 62)), sign);
    *sine = _mm256_xor_pd(_mm256_blendv_pd(s, c, odd), sineSign);
    *cosine = _mm256_xor_pd(_mm256_blendv_pd(c, s, odd), cosineSign);
}

// Any four angles: the library's functions when one lane is at or beyond the limit or not a number.
ZENITHARA_AVX2_FMA_INLINE void SinCosReduced4(__m256d x, __m256d* sine, __m256d* cosine)
{
    const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
    if (_mm256_movemask_pd(_mm256_cmp_pd(magnitude, _mm256_set1_pd(kReducedLimit), _CMP_NLT_UQ))) {
        *sine = _ZGVdN4v_sin(x);
        *cosine = _ZGVdN4v_cos(x);
        return;
    }
    SinCosQuarters4(x, sine, cosine);
}

// The five sums of the derivatives' loop, kept in registers.
struct Sums4 {
    __m256d d0, d1, d2, d3, d4;
};

// The five sums, each of its four lanes as (l0 + l1) + (l2 + l3), the first four side by side.
ZENITHARA_AVX2_FMA_INLINE void StoreSums(const Sums4& sum, double d[5])
{
    const __m256d pairs01 = _mm256_hadd_pd(sum.d0, sum.d1), pairs23 = _mm256_hadd_pd(sum.d2, sum.d3);
    // pairs01 = (d0 l0+l1, d1 l0+l1, d0 l2+l3, d1 l2+l3), and likewise pairs23.
    const __m256d low = _mm256_permute2f128_pd(pairs01, pairs23, 0x20);
    const __m256d high = _mm256_permute2f128_pd(pairs01, pairs23, 0x31);
    _mm256_storeu_pd(d, _mm256_add_pd(low, high));
    const __m128d last = _mm_hadd_pd(_mm256_castpd256_pd128(sum.d4), _mm256_extractf128_pd(sum.d4, 1));
    d[4] = _mm_cvtsd_f64(last) + _mm_cvtsd_f64(_mm_unpackhi_pd(last, last));
}

// The terms from 4 k on, four at a time: the sine and cosine of their arguments, and the five sums.
template <void (*SinCos4)(__m256d, __m256d*, __m256d*)>
ZENITHARA_AVX2_FMA_INLINE Sums4 DerivativeTerms4(const PackedSeries& s, double t)
{
    const double *amplitudes = s.a, *phases = s.b, *rates = s.c;
    const __m256d time = _mm256_set1_pd(t);
    Sums4 sum = {_mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd(),
                 _mm256_setzero_pd()};
    for (int k = 0; k < s.count; k += 4) {
        const __m256d a = _mm256_loadu_pd(amplitudes + k), c = _mm256_loadu_pd(rates + k);
        __m256d product = _mm256_mul_pd(c, time);
        Unfused(product);
        __m256d sine, cosine;
        SinCos4(_mm256_add_pd(_mm256_loadu_pd(phases + k), product), &sine, &cosine);
        const __m256d a1 = _mm256_mul_pd(a, c), a2 = _mm256_mul_pd(a1, c), a3 = _mm256_mul_pd(a2, c),
                      a4 = _mm256_mul_pd(a3, c);
        sum.d0 = _mm256_fmadd_pd(a, cosine, sum.d0);
        sum.d1 = _mm256_fnmadd_pd(a1, sine, sum.d1);
        sum.d2 = _mm256_fnmadd_pd(a2, cosine, sum.d2);
        sum.d3 = _mm256_fmadd_pd(a3, sine, sum.d3);
        sum.d4 = _mm256_fmadd_pd(a4, cosine, sum.d4);
    }
    return sum;
}

ZENITHARA_AVX2_FMA void DerivativesAvx2(const PackedSeries& s, double t, double d[5])
{
    // Every argument below the limit (with room for the roundings of B + C t): no lane needs the check.
    if (s.largestPhase + s.largestRate * fabs(t) < 0.5 * kReducedLimit)
        StoreSums(DerivativeTerms4<SinCosQuarters4>(s, t), d);
    else
        StoreSums(DerivativeTerms4<SinCosReduced4>(s, t), d);
}

extern "C" ZENITHARA_AVX512 __m512d _ZGVeN8v_sin(__m512d);

ZENITHARA_AVX512 inline __m512d Polynomial8(const double* c, int count, __m512d z)
{
    __m512d p = _mm512_set1_pd(c[count - 1]);
    for (int i = count - 2; i >= 0; i--) p = _mm512_fmadd_pd(p, z, _mm512_set1_pd(c[i]));
    return p;
}

ZENITHARA_AVX512 void SinCosReduced8(__m512d x, __m512d* sine, __m512d* cosine)
{
    // |x| as max(x, -x): a NaN stays NaN and so takes the library's path too. The masked forms
    // (all lanes) name every input, as in the sums above.
    const __m512d zero = _mm512_setzero_pd();
    const __m512d magnitude = _mm512_mask_max_pd(zero, 0xFF, x, _mm512_sub_pd(zero, x));
    if (_mm512_cmp_pd_mask(magnitude, _mm512_set1_pd(kReducedLimit), _CMP_NLT_UQ)) {
        *sine = _ZGVeN8v_sin(x);
        *cosine = _ZGVeN8v_cos(x);
        return;
    }
    const __m512d n = _mm512_mask_roundscale_pd(zero, 0xFF, _mm512_mul_pd(x, _mm512_set1_pd(kTwoOverPi)),
                                                _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m512d r = _mm512_fnmadd_pd(n, _mm512_set1_pd(kHalfPi1), x);
    r = _mm512_fnmadd_pd(n, _mm512_set1_pd(kHalfPi2), r);
    r = _mm512_fnmadd_pd(n, _mm512_set1_pd(kHalfPi3), r);
    const __m512d z = _mm512_mul_pd(r, r);
    const __m512d s = _mm512_fmadd_pd(_mm512_mul_pd(r, z), Polynomial8(kSine, 8, z), r);
    const __m512d c = _mm512_fmadd_pd(z, Polynomial8(kCosine, 9, z), _mm512_set1_pd(1.0));
    const __m512d q = _mm512_sub_pd(
        n,
        _mm512_mul_pd(_mm512_set1_pd(4.0), _mm512_mask_roundscale_pd(zero, 0xFF, _mm512_mul_pd(n, _mm512_set1_pd(0.25)),
                                                                     _MM_FROUND_TO_NEG_INF)));
    const __mmask8 q1 = _mm512_cmp_pd_mask(q, _mm512_set1_pd(1.0), _CMP_EQ_OQ);
    const __mmask8 q2 = _mm512_cmp_pd_mask(q, _mm512_set1_pd(2.0), _CMP_EQ_OQ);
    const __mmask8 q3 = _mm512_cmp_pd_mask(q, _mm512_set1_pd(3.0), _CMP_EQ_OQ);
    const __mmask8 odd = q1 | q3;
    const __m512d swappedSine = _mm512_mask_blend_pd(odd, s, c), swappedCosine = _mm512_mask_blend_pd(odd, c, s);
    *sine = _mm512_mask_sub_pd(swappedSine, q2 | q3, zero, swappedSine);
    *cosine = _mm512_mask_sub_pd(swappedCosine, q1 | q2, zero, swappedCosine);
}

ZENITHARA_AVX512 void DerivativesAvx512(const PackedSeries& s, double t, double d[5])
{
    const __m512d time = _mm512_set1_pd(t);
    __m512d sum[5];
    for (__m512d& v : sum) v = _mm512_setzero_pd();
    for (int k = 0; k < s.count; k += 8) {
        const __m512d a = _mm512_loadu_pd(s.a + k), c = _mm512_loadu_pd(s.c + k);
        __m512d product = _mm512_mul_pd(c, time);
        Unfused(product);
        __m512d sine, cosine;
        SinCosReduced8(_mm512_add_pd(_mm512_loadu_pd(s.b + k), product), &sine, &cosine);
        const __m512d a1 = _mm512_mul_pd(a, c), a2 = _mm512_mul_pd(a1, c), a3 = _mm512_mul_pd(a2, c),
                      a4 = _mm512_mul_pd(a3, c);
        sum[0] = _mm512_fmadd_pd(a, cosine, sum[0]);
        sum[1] = _mm512_fnmadd_pd(a1, sine, sum[1]);
        sum[2] = _mm512_fnmadd_pd(a2, cosine, sum[2]);
        sum[3] = _mm512_fmadd_pd(a3, sine, sum[3]);
        sum[4] = _mm512_fmadd_pd(a4, cosine, sum[4]);
    }
    for (int n = 0; n < 5; n++) {
        alignas(64) double lanes[8];
        _mm512_store_pd(lanes, sum[n]);
        d[n] = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
    }
}

// The AVX2 derivatives also need FMA, which every processor with AVX2 in use has; checked all the same.
Path ChooseDerivativePath()
{
    if (kPath == Path::kAvx2 && !__builtin_cpu_supports("fma")) return Path::kScalar;
    return kPath;
}

const Path kDerivativePath = ChooseDerivativePath();

}  // namespace

int PackedSeriesLength(int count)
{
    // Decided here rather than from kPath, which a series packed during static initialisation may
    // find not yet chosen.
    static const int width = ChoosePath() == Path::kAvx512 ? 8 : 4;
    return (count + width - 1) / width * width;
}

PackedSeries PackSeries(const SeriesTerm* terms, int count, double* a, double* b, double* c)
{
    const int length = PackedSeriesLength(count);
    PackedSeries packed{a, b, c, length};
    for (int k = 0; k < length; k++) {
        a[k] = k < count ? terms[k].a : 0.0;
        b[k] = k < count ? terms[k].b : 0.0;
        c[k] = k < count ? terms[k].c : 0.0;
        packed.largestPhase = std::max(packed.largestPhase, fabs(b[k]));
        packed.largestRate = std::max(packed.largestRate, fabs(c[k]));
    }
    return packed;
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

void SumPackedSeriesDerivatives(const PackedSeries& series, double t, double derivatives[5])
{
    switch (kDerivativePath) {
    case Path::kAvx512: DerivativesAvx512(series, t, derivatives); break;
    case Path::kAvx2: DerivativesAvx2(series, t, derivatives); break;
    default: DerivativesScalar(series, t, derivatives); break;
    }
}

double FifthDerivativeBound(const PackedSeries& series)
{
    double bound = 0.0;
    for (int k = 0; k < series.count; k++) {
        const double c = fabs(series.c[k]);
        bound += fabs(series.a[k]) * (c * c) * (c * c) * c;
    }
    return bound;
}
