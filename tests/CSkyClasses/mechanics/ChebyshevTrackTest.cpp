// The interpolating track against the functions it follows, read minute by minute as a scan
// reads it: within a hair of the theories at every minute, and the function itself where it has
// no value at a node.
#include "ChebyshevTrack.h"
#include "LowPrecision.h"
#include "PlanetSatellites.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kMinute = 1.0 / 1440.0;

template <typename Function>
double LargestError(Function f, double span, double start, double days)
{
    ChebyshevTrack<Function> track(f, span);
    double largest = 0;
    for (double jd = start; jd < start + days; jd += kMinute) {
        Vector3 direct, followed;
        EXPECT_TRUE(f(jd, &direct));
        EXPECT_TRUE(track.at(jd, &followed));
        largest = std::fmax(largest,
                            std::fmax(std::fabs(direct.x - followed.x),
                                      std::fmax(std::fabs(direct.y - followed.y), std::fabs(direct.z - followed.z))));
    }
    return largest;
}

TEST(ChebyshevTrack, FollowsTheTheoriesMinuteByMinute)
{
    auto earth = [](double jd, Vector3* v) {
        double lon, lat, r;
        LowPrecisionEarth(jd, &lon, &lat, &r);
        *v = {r * std::cos(lat) * std::cos(lon), r * std::cos(lat) * std::sin(lon), r * std::sin(lat)};
        return true;
    };
    auto io = [](double jd, Vector3* v) { return GalileanMoonPosition(501, jd, v); };
    // AU: 15 metres, far below the theories' own precision of some hundred kilometres.
    EXPECT_LT(LargestError(earth, 1.0, 2460676.5, 5.0), 1e-10);
    EXPECT_LT(LargestError(io, 0.125, 2460676.5, 2.0), 1e-10);
}

TEST(ChebyshevTrack, GoesToTheFunctionWhereANodeHasNoValue)
{
    // No value before day 10: the span that reaches over it is not fitted.
    int calls = 0;
    auto line = [&calls](double jd, Vector3* v) {
        calls++;
        *v = {jd, 2 * jd, 0};
        return jd >= 10.0;
    };
    ChebyshevTrack<decltype(line)> track(line, 1.0);
    Vector3 v;
    EXPECT_FALSE(track.at(9.99, &v));
    EXPECT_TRUE(track.at(10.5, &v));
    EXPECT_DOUBLE_EQ(v.y, 21.0);
    EXPECT_GT(calls, 2);
}

}  // namespace
