// Angle helpers of Spacetrack Report No. 3 with the report's own low-precision constants, shared
// by the SGP4 and SDP4 sources.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "ReducedSinCos.h"
#include "SkyConstants.h"

// With GCC on x86-64 the propagation entry points are built three times: for processors with the
// 256-bit integer instructions besides fused multiply-add (the four-lane sines' quarter-turn
// selection is whole-lane integer work, which the fused multiply-add set alone splits into halves),
// for those with fused multiply-add (whose instruction set also spares most register copies), and
// for all others; the loader picks one when the program starts. Each entry point takes the helpers it calls inline
// into its own build; the initialisations stay out of that (ZENITHARA_NOT_INLINE), so that their
// results are the same whichever build runs. Other compilers build them once, and so does a
// ThreadSanitizer build: the loader runs the chooser before the sanitizer's runtime has started,
// and the chooser's instrumented entry then crashes every program at start.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define ZENITHARA_FMA_CLONES __attribute__((target_clones("arch=x86-64-v3", "fma", "default"), flatten))
#define ZENITHARA_NOT_INLINE __attribute__((noinline))
#else
#define ZENITHARA_FMA_CLONES
#define ZENITHARA_NOT_INLINE
#endif

namespace spacetrack {

// The propagation models' own rounded angles, as published with them: the element sets are fitted
// with these, so they stay apart from the engine's kPi (angles of the full value use kPiFull).
constexpr double kPi = kPi8;
constexpr double kHalfPi = kSpacetrackHalfPi;
constexpr double kTwoPi = kSpacetrackTwoPi;
constexpr double kThreeHalfPi = kSpacetrackThreeHalfPi;

// Reduction to [0, 2 pi) with the report's 2 pi. The quotient's reciprocal may put a remainder a
// rounding below 0 or a rounding beyond 2 pi where the division would not: both are folded back.
inline double Fmod2p(double x)
{
    constexpr double kOneOverTwoPi = 1.0 / kTwoPi;
    double r = x - std::trunc(x * kOneOverTwoPi) * kTwoPi;
    if (r < 0.0) r += kTwoPi;
    return r >= kTwoPi ? r - kTwoPi : r;
}

// The report's two-argument arctangent, in [0, 2 pi).
inline double Actan(double sinx, double cosx)
{
    if (cosx == 0.0) {
        if (sinx == 0.0) return 0.0;
        return sinx > 0.0 ? kHalfPi : kThreeHalfPi;
    }
    double base = 0.0;
    if (cosx < 0.0) {
        base = kPi;
    } else {
        if (sinx == 0.0) return 0.0;
        if (sinx < 0.0) base = kTwoPi;
    }
    return base + std::atan(sinx / cosx);
}

// The reduced-angle sine and cosine (ReducedSinCos.h), of one angle or four.
using reducedsincos::FourSinCos;
using reducedsincos::SinCos;

// The sines and cosines that the models take come mostly from nearby angles whose sines and cosines
// are already known: the secular angle before its small periodic corrections, the last step of
// Kepler's iteration. Turning a known pair by a small difference costs a few multiplications where
// the library's sine and cosine cost a range reduction and two polynomials each; the results agree
// with the library's to rounding.

// Differences up to this (radians) are turned through.
constexpr double kNearAngle = 0.125;
// The reach of the sine's and cosine's polynomials without a reduction (ReducedSinCos.h).
constexpr double kEighthTurn = kPiFull / 4.0;

// sin d and cos d for |d| <= kNearAngle from their series (to the 11th and 12th powers); the terms
// left out are below 1e-21. Most differences are below 1/128, where the series to the 5th and 6th
// powers leave out less than 1e-18 and serve, and many below 1/1024, where the cosine's to the 4th
// power leaves out less than 1e-21. The coefficients are 1/n! with alternating signs;
// the powers of d^2 are grouped in pairs so that the groups are evaluated side by side. The
// series' sums: sin d = d + d z sine, cos d = 1 + z cosine, with z = d^2.
inline void SmallAngleSeries(double d, double* z, double* sine, double* cosine)
{
    const double zz = d * d, z2 = zz * zz;
    if (zz < 0x1p-20) {
        *sine = -1.0 / 6.0 + zz * (1.0 / 120.0);
        *cosine = -0.5 + zz * (1.0 / 24.0);
    } else if (zz < 1.0 / 16384.0) {
        *sine = -1.0 / 6.0 + zz * (1.0 / 120.0);
        *cosine = (-0.5 + zz * (1.0 / 24.0)) + z2 * (-1.0 / 720.0);
    } else {
        *sine = (-1.0 / 6.0 + zz * (1.0 / 120.0)) +
                z2 * ((-1.0 / 5040.0 + zz * (1.0 / 362880.0)) + z2 * (-1.0 / 39916800.0));
        *cosine = (-0.5 + zz * (1.0 / 24.0)) +
                  z2 * ((-1.0 / 720.0 + zz * (1.0 / 40320.0)) + z2 * (-1.0 / 3628800.0 + zz * (1.0 / 479001600.0)));
    }
    *z = zz;
}

inline void SmallAngleSinCos(double d, double* s, double* c)
{
    double z, sine, cosine;
    SmallAngleSeries(d, &z, &sine, &cosine);
    *s = d + d * z * sine;
    *c = 1.0 + z * cosine;
}

// sin(a + d) and cos(a + d) from sin a and cos a, for |d| <= kNearAngle.
inline void TurnSinCos(double sina, double cosa, double d, double* s, double* c)
{
    double sd, cd;
    SmallAngleSinCos(d, &sd, &cd);
    *s = sina * cd + cosa * sd;
    *c = cosa * cd - sina * sd;
}

// An angle with its sine and cosine.
struct AngleSinCos {
    double angle, sin, cos;
};

// sin x and cos x for x = near.angle + d, turned by d as the caller has it (which may differ from
// x - near.angle by roundings); by SinCos of x when d is not small (or not a number).
inline void SinCosTurned(const AngleSinCos& near, double d, double x, double* s, double* c)
{
    if (std::fabs(d) <= kNearAngle)
        TurnSinCos(near.sin, near.cos, d, s, c);
    else
        SinCos(x, s, c);
}

// sin x and cos x from a known nearby angle's by the sum formulas; by SinCos when x is not near it
// (or not a number).
inline void SinCosNear(const AngleSinCos& near, double x, double* s, double* c)
{
    SinCosTurned(near, x - near.angle, x, s, c);
}

// Actan(sinx, cosx) for a pair whose angle lies within an eighth of a turn of a known angle (near,
// with its sine and cosine), without the library's arctangent: the angle between the two has the
// tangent cross / dot; less the nearest arctangent of k / 8 (by the sum formula of tangents), what
// is left lies within 1/16 of zero, where the arctangent's series to the 15th power leaves out less
// than 1e-20. The known angle plus that difference is put in Actan's range, in the quadrant whose
// low-precision multiple of pi Actan adds. Pairs further off, and the pairs Actan answers without
// an arctangent, take Actan's way.
inline double ActanNear(const AngleSinCos& near, double sinx, double cosx)
{
    // The arctangents of 0, 1/8, ..., 8/8.
    constexpr double kAtanEighths[9] = {0.0,
                                        0x1.fd5ba9aac2f6ep-4,
                                        0x1.f5b75f92c80ddp-3,
                                        0x1.6f61941e4def1p-2,
                                        0x1.dac670561bb4fp-2,
                                        0x1.1e00babdefeb4p-1,
                                        0x1.4978fa3269ee1p-1,
                                        0x1.700a7c5784634p-1,
                                        0x1.921fb54442d18p-1};
    const double cross = sinx * near.cos - cosx * near.sin, dot = cosx * near.cos + sinx * near.sin;
    if (!(std::fabs(cross) <= dot) || cosx == 0.0 || (cosx > 0.0 && sinx == 0.0)) return Actan(sinx, cosx);
    // Within 1/16 of the known angle the nearest eighth is zero, and the tangent is the quotient.
    double k = 0.0, t;
    if (16.0 * std::fabs(cross) < dot) {
        t = cross / dot;
    } else {
        k = std::rint(8.0 * (cross / dot));
        const double tangent = 0.125 * k;
        t = (cross - tangent * dot) / (dot + tangent * cross);
    }
    const double z = t * t, z2 = z * z, z4 = z2 * z2;
    const double series = ((-1.0 / 3.0 + z * (1.0 / 5.0)) + z2 * (-1.0 / 7.0 + z * (1.0 / 9.0))) +
                          z4 * ((-1.0 / 11.0 + z * (1.0 / 13.0)) + z2 * (-1.0 / 15.0));
    const double eighth = kAtanEighths[static_cast<int>(std::fabs(k))];
    const double difference = (k < 0.0 ? -eighth : eighth) + (t + t * z * series);
    double base = 0.0, trueBase = 0.0;
    if (cosx < 0.0) {
        base = kPi;
        trueBase = kPiFull;
    } else if (sinx < 0.0) {
        base = kTwoPi;
        trueBase = kTwoPiFull;
    }
    // The pair lies within a quarter turn of Actan's base, the known angle within three eighths of
    // it: the turns that put the known angle nearest the base put the pair there too, and are
    // counted while the arctangent is on its way.
    const double fromBase = near.angle - trueBase;
    const double turns = std::rint(fromBase * (1.0 / kTwoPiFull));
    return base + ((fromBase - turns * kTwoPiFull) + difference);
}

// The little (under 1e-8) that Actan's low-precision pi moves its answer off the true angle of
// (sinx, cosx), in the quadrant's multiple.
inline double ActanOffset(double sinx, double cosx)
{
    constexpr double kTruePi = kPiFull;
    double offset = 0.0;
    if (cosx == 0.0)
        offset = sinx > 0.0 ? kHalfPi - 0.5 * kTruePi : kThreeHalfPi - 1.5 * kTruePi;
    else if (cosx < 0.0)
        offset = kPi - kTruePi;
    else if (sinx < 0.0)
        offset = kTwoPi - 2.0 * kTruePi;
    return offset;
}

// sin and cos of Actan(sinx, cosx) + turn the library's way.
inline void ActanSinCosByAngle(double sinx, double cosx, double turn, double* s, double* c)
{
    const double angle = Actan(sinx, cosx) + turn;
    *s = std::sin(angle);
    *c = std::cos(angle);
}

// sin and cos of Actan(sinx, cosx) + turn without the arctangent: the pair scaled to unit length,
// turned by turn and by Actan's offset. Far turns, and a pair of zeros, take the library's way.
inline void ActanSinCos(double sinx, double cosx, double turn, double* s, double* c)
{
    const double length2 = sinx * sinx + cosx * cosx;
    const double d = ActanOffset(sinx, cosx) + turn;
    if (!(length2 > 0.0) || !(std::fabs(d) <= kNearAngle)) return ActanSinCosByAngle(sinx, cosx, turn, s, c);
    const double scale = 1.0 / std::sqrt(length2);
    TurnSinCos(sinx * scale, cosx * scale, d, s, c);
}

// The same for a pair of unit length but for roundings, such as the sine and cosine of the models'
// argument of latitude: turned as it is, which leaves the result's length off 1 by those roundings
// (a few 1e-16) and spares the square root and the division of the scaling.
inline void UnitActanSinCos(double sinx, double cosx, double turn, double* s, double* c)
{
    const double d = ActanOffset(sinx, cosx) + turn;
    if (!(std::fabs(d) <= kNearAngle) || (sinx == 0.0 && cosx == 0.0))
        return ActanSinCosByAngle(sinx, cosx, turn, s, c);
    TurnSinCos(sinx, cosx, d, s, c);
}

}  // namespace spacetrack
