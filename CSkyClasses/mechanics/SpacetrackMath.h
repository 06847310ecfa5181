// Angle helpers of Spacetrack Report No. 3 with the report's own low-precision constants, shared
// by the SGP4 and SDP4 sources.
#pragma once

#include <cmath>

namespace spacetrack {

constexpr double kPi = 3.14159265;
constexpr double kHalfPi = 1.57079633;
constexpr double kTwoPi = 6.2831853;
constexpr double kThreeHalfPi = 4.71238898;

// Reduction to [0, 2 pi) with the report's 2 pi.
inline double Fmod2p(double x)
{
    double r = x - std::trunc(x / kTwoPi) * kTwoPi;
    return r < 0.0 ? r + kTwoPi : r;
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

}  // namespace spacetrack
