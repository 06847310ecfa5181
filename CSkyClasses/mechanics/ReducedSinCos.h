// Sine and cosine by a reduction to [-pi/4, pi/4] and Taylor polynomials there, taken far enough
// (to the 17th and 18th powers) that their remainders lie below 1e-19. The reduction subtracts
// n pi/2 in three parts, the first two of 33 bits so that their products with n are exact, which
// keeps the reduced angle exact to a rounding below 2^20 quarter turns. Arguments of 1e6 rad or
// more take the library's sine and cosine. The series sums use the constants in their vector
// forms; SinCos is the scalar form, inline so that several run side by side.
#pragma once

#include "SkyConstants.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace reducedsincos {

constexpr double kTwoOverPi = kTwoOverPiFull;
constexpr double kHalfPi1 = 0x1.921fb544p+0;
constexpr double kHalfPi2 = 0x1.0b4611a6p-34;
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
constexpr double kReducedLimit = 1.0e6;

// 1/n! with alternating signs: sine's odd powers from the cube, cosine's even powers from the square.
constexpr double kSine[8] = {-1.0 / 6.0,        1.0 / 120.0,        -1.0 / 5040.0,          1.0 / 362880.0,
                             -1.0 / 39916800.0, 1.0 / 6227020800.0, -1.0 / 1307674368000.0, 1.0 / 355687428096000.0};
constexpr double kCosine[9] = {-0.5,
                               1.0 / 24.0,
                               -1.0 / 720.0,
                               1.0 / 40320.0,
                               -1.0 / 3628800.0,
                               1.0 / 479001600.0,
                               -1.0 / 87178291200.0,
                               1.0 / 20922789888000.0,
                               -1.0 / 6402373705728000.0};

constexpr double kRoundingShift = 0x1.8p52;  // adding it rounds to an integer held in the low bits

// The sine and cosine of an angle r within [-pi/4, pi/4] by the polynomials alone. Written once for
// one angle (double) and for several side by side (a vector of the compiler's extension), so that
// both are rounded and contracted alike. The polynomials take their powers of z = r^2 in pairs so
// that the pairs are evaluated side by side.
template <typename T>
inline void ReducedAnglePair(T r, T* sine, T* cosine)
{
    const T z = r * r, z2 = z * z, z4 = z2 * z2;
    const double* p = kSine;
    const double* q = kCosine;
    const T ps = ((p[0] + z * p[1]) + z2 * (p[2] + z * p[3])) + z4 * ((p[4] + z * p[5]) + z2 * (p[6] + z * p[7]));
    const T pc =
        ((q[0] + z * q[1]) + z2 * (q[2] + z * q[3])) + z4 * ((q[4] + z * q[5]) + z2 * ((q[6] + z * q[7]) + z2 * q[8]));
    *sine = r + r * z * ps;
    *cosine = 1.0 + z * pc;
}

// The sine and cosine of x reduced by the nearest quarter turn n, and x / (pi/2) + kRoundingShift,
// whose low bits hold n.
template <typename T>
inline void ReducedPair(T x, T* shifted, T* sine, T* cosine)
{
    *shifted = x * kTwoOverPi + kRoundingShift;
    const T n = *shifted - kRoundingShift;
    ReducedAnglePair(((x - n * kHalfPi1) - n * kHalfPi2) - n * kHalfPi3, sine, cosine);
}

// sin x and cos x, within a few units of the last place of the library's, in a fraction of its
// time.
inline void SinCos(double x, double* s, double* c)
{
    if (!(std::fabs(x) < kReducedLimit)) {
        *s = std::sin(x);
        *c = std::cos(x);
        return;
    }
    double shifted, sine, cosine;
    ReducedPair(x, &shifted, &sine, &cosine);
    // The quarter turn n mod 4 swaps the pair when odd, and negates the sine for 2, 3 and the
    // cosine for 1, 2; chosen by masks, as the quarter follows no pattern a branch could learn.
#if defined(__GNUC__)
    // The pair is held as the two lanes of one vector register, so that the choice stays among
    // the floating-point registers rather than taking a way through the integer ones and back.
    typedef double Pair __attribute__((vector_size(16)));
    typedef uint64_t PairBits __attribute__((vector_size(16)));
    const PairBits quarter = (PairBits)(Pair){shifted, shifted};
    const PairBits inOrder = (PairBits)(Pair){sine, cosine}, swapped = (PairBits)(Pair){cosine, sine};
    const PairBits swap = 0 - (quarter & 1);
    const PairBits firstQuarter = {0, 1};
    // Bit 1 of the quarter moved to the sign bit: set for quarters 2 and 3 (sine), 1 and 2 (cosine).
    const Pair chosen = (Pair)(((inOrder & ~swap) | (swapped & swap)) ^ (((quarter + firstQuarter) & 2) << 62));
    *s = chosen[0];
    *c = chosen[1];
#else
    const uint64_t sr = std::bit_cast<uint64_t>(sine);
    const uint64_t cr = std::bit_cast<uint64_t>(cosine);
    const uint64_t quarter = std::bit_cast<uint64_t>(shifted);
    const uint64_t swap = 0 - (quarter & 1);
    const uint64_t signBit = uint64_t(1) << 63;
    *s = std::bit_cast<double>(((sr & ~swap) | (cr & swap)) ^ ((quarter & 2) ? signBit : 0));
    *c = std::bit_cast<double>(((cr & ~swap) | (sr & swap)) ^ (((quarter + 1) & 2) ? signBit : 0));
#endif
}

// SinCos's sine or cosine alone.
inline double Sine(double x)
{
    double s, c;
    SinCos(x, &s, &c);
    return s;
}

inline double Cosine(double x)
{
    double s, c;
    SinCos(x, &s, &c);
    return c;
}

// Four sines and cosines at once, each equal to SinCos's for its angle: the same operations in the
// same order (ReducedPair) over four lanes, which share each instruction. A lane at or beyond the
// limit, or not a number, sends all four through SinCos.
#if defined(__GNUC__)
inline void FourSinCos(const double x[4], double s[4], double c[4])
{
    typedef double Lanes __attribute__((vector_size(32)));
    typedef uint64_t LaneBits __attribute__((vector_size(32)));
    if (!(std::fabs(x[0]) < kReducedLimit && std::fabs(x[1]) < kReducedLimit && std::fabs(x[2]) < kReducedLimit &&
          std::fabs(x[3]) < kReducedLimit)) {
        for (int i = 0; i < 4; i++) SinCos(x[i], &s[i], &c[i]);
        return;
    }
    const Lanes v = {x[0], x[1], x[2], x[3]};
    Lanes shifted, sine, cosine;
    ReducedPair(v, &shifted, &sine, &cosine);
    const LaneBits sr = (LaneBits)sine;
    const LaneBits cr = (LaneBits)cosine;
    const LaneBits quarter = (LaneBits)shifted;
    const LaneBits swap = 0 - (quarter & 1);
    // Bit 1 of the quarter moved to the sign bit: set for quarters 2 and 3 (sine), 1 and 2 (cosine).
    const LaneBits sines = ((sr & ~swap) | (cr & swap)) ^ ((quarter & 2) << 62);
    const LaneBits cosines = ((cr & ~swap) | (sr & swap)) ^ (((quarter + 1) & 2) << 62);
    for (int i = 0; i < 4; i++) {
        s[i] = std::bit_cast<double>(sines[i]);
        c[i] = std::bit_cast<double>(cosines[i]);
    }
}

// Four pairs (s, c) of sines and cosines turned by angles d within an eighth of a turn, by the
// polynomials alone (no reduction), over four lanes.
inline void FourTurned(const double s[4], const double c[4], const double d[4], double outS[4], double outC[4])
{
    typedef double Lanes __attribute__((vector_size(32)));
    const Lanes sv = {s[0], s[1], s[2], s[3]}, cv = {c[0], c[1], c[2], c[3]}, dv = {d[0], d[1], d[2], d[3]};
    Lanes sd, cd;
    ReducedAnglePair(dv, &sd, &cd);
    const Lanes ts = sv * cd + cv * sd, tc = cv * cd - sv * sd;
    for (int i = 0; i < 4; i++) {
        outS[i] = ts[i];
        outC[i] = tc[i];
    }
}
#else
inline void FourSinCos(const double x[4], double s[4], double c[4])
{
    for (int i = 0; i < 4; i++) SinCos(x[i], &s[i], &c[i]);
}

inline void FourTurned(const double s[4], const double c[4], const double d[4], double outS[4], double outC[4])
{
    for (int i = 0; i < 4; i++) {
        double sd, cd;
        ReducedAnglePair(d[i], &sd, &cd);
        outS[i] = s[i] * cd + c[i] * sd;
        outC[i] = c[i] * cd - s[i] * sd;
    }
}
#endif

}  // namespace reducedsincos
