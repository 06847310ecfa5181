// The verification run of "Revisiting Spacetrack Report #3" (Vallado, Crawford, Hujsak and Kelso,
// 2006): its element sets, times and reference positions as python3-sgp4 ships them
// (SGP4-VER.TLE and tcppver.out). Every listed position is compared with the models; a time the
// run steps through but lists no position for is one where the revised models stop with an error,
// and a decayed satellite must give none there either.
#include "MissingPeer.h"
#include "SatelliteElementSets.h"
#include "SGP4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kVerificationFolder = "/usr/lib/python3/dist-packages/sgp4";
constexpr double kKmPerEarthRadiusSGP4Verification = 6378.135;

struct VerificationSet {
    int number = 0;
    SatelliteElements elements{};
    double start = 0, stop = 0, step = 0;
    std::map<double, std::vector<double>> reference;  // minutes since epoch: x, y, z in km
};

double Field(const std::string& line, size_t column, size_t width)
{
    return std::atof(line.substr(column - 1, width).c_str());
}

// The two-line form's " 12345-6" for 0.12345e-6.
double ExponentField(const std::string& line, size_t column)
{
    const std::string text = line.substr(column - 1, 8);
    const double mantissa = std::atof(("0." + text.substr(1, 5)).c_str()) * (text[0] == '-' ? -1 : 1);
    return mantissa * std::pow(10.0, std::atoi(text.substr(6, 2).c_str()));
}

std::vector<VerificationSet> ReadVerificationRun()
{
    std::vector<VerificationSet> sets;
    std::ifstream tle(kVerificationFolder + "/SGP4-VER.TLE");
    std::string first, line;
    while (std::getline(tle, line)) {
        if (line.starts_with("1 ")) first = line;
        if (!line.starts_with("2 ") || first.empty()) continue;
        VerificationSet set;
        set.number = std::atoi(line.substr(2, 5).c_str());
        set.elements = MakeSatelliteElements(Field(first, 19, 14), Field(line, 9, 8), Field(line, 18, 8),
                                             Field("0." + line.substr(26, 7), 1, 9), Field(line, 35, 8),
                                             Field(line, 44, 8), Field(line, 53, 11), ExponentField(first, 54));
        std::istringstream times(line.substr(69));
        times >> set.start >> set.stop >> set.step;
        sets.push_back(set);
    }
    std::ifstream out(kVerificationFolder + "/tcppver.out");
    size_t index = 0;
    bool started = false;
    while (std::getline(out, line)) {
        std::istringstream row(line);
        if (line.find("xx") != std::string::npos) {
            if (started) index++;
            started = true;
            continue;
        }
        double t;
        std::vector<double> r(3);
        if (index < sets.size() && row >> t >> r[0] >> r[1] >> r[2]) sets[index].reference[t] = r;
    }
    return sets;
}

bool Finite(const double r[3]) { return std::isfinite(r[0]) && std::isfinite(r[1]) && std::isfinite(r[2]); }

// The models here are those of the 1980 report; the revision changed details of both, so its
// positions are matched to metres near the Earth and to kilometres in deep space. The revision
// also mended defects of the 1980 code that its notes to these sets name, which move a place by
// hundreds of kilometres: the low-inclination choice of the periodics' form after 1860 minutes
// (20413), the node's quadrant after 280.5 minutes (23599) and Kepler's equation past 200 minutes
// at an eccentricity of 0.97 (23333). Those times are left out, and so are the sets 33333 and
// 33334, made up to exercise the revision's error codes (an eccentricity of 0.995 with a perigee
// inside the Earth, and a mean motion of 0.00001 revolutions a day).
struct Tolerance {
    int number;
    double km;
    double until;  // minutes since epoch; the revision's positions after it are not compared
};
constexpr double kForever = 1e300;
constexpr Tolerance kNearEarth{0, 0.3, kForever};
constexpr Tolerance kDeepSpace{0, 10.0, kForever};
constexpr Tolerance kExceptions[] = {
    {28350, 8.0, kForever},  // perigee 127 km, strong drag: the drag terms' revision shows after a day
    {25954, 30.0, kForever},  // 0.0004 degree inclination: the revision's inclination shift
    {26900, 25.0, kForever},  // 0.0164 degree inclination, negative after 9313 minutes
    {20413, 50.0, 1860.0},  // 12 degrees, eccentricity 0.79, a period of 5.8 days
    {23599, 10.0, 280.5},    {23333, 100.0, 200.0},  // eccentricity 0.97, a period of 20 days
    {33333, 0, -kForever},   {33334, 0, -kForever},
};

Tolerance ToleranceFor(int number, bool deep)
{
    for (const Tolerance& t : kExceptions)
        if (t.number == number) return t;
    return deep ? kDeepSpace : kNearEarth;
}

// Every position the run lists is given within its tolerance, and the decayed satellites (28872,
// last listed at 50 minutes, 29141 at 420) give none at the run's later times.
TEST(SGP4Verification, ModelsFollowTheVerificationRun)
{
    if (!std::filesystem::exists(kVerificationFolder + "/tcppver.out"))
        SKIP_MISSING_PEER() << "python3-sgp4 is missing";
    const std::vector<VerificationSet> sets = ReadVerificationRun();
    ASSERT_EQ(sets.size(), 33u);
    int compared = 0;
    for (const VerificationSet& set : sets) {
        SCOPED_TRACE(set.number);
        ASSERT_FALSE(set.reference.empty());
        const bool deep = SGP4IsDeepSpace(&set.elements);
        const Tolerance tolerance = ToleranceFor(set.number, deep);
        SGP4State nearState{};
        SDP4State deepState{};
        auto place = [&](double t, double r[3]) {
            double v[3];
            if (deep)
                SDP4Propagate(&set.elements, r, v, &deepState, t);
            else
                SGP4Propagate(&set.elements, r, v, &nearState, t);
        };
        for (const auto& [t, expected] : set.reference) {
            if (t > tolerance.until) continue;
            double r[3];
            place(t, r);
            ASSERT_TRUE(Finite(r)) << "no position at " << t;
            double d = 0;
            for (int i = 0; i < 3; i++) d += std::pow(r[i] * kKmPerEarthRadiusSGP4Verification - expected[i], 2);
            EXPECT_LT(std::sqrt(d), tolerance.km) << "at " << t;
            compared++;
        }
        if (set.number == 28872 || set.number == 29141) {
            const double last = set.reference.rbegin()->first;
            for (double t = last + set.step; t <= set.stop + 1e-9; t += set.step) {
                double r[3];
                place(t, r);
                EXPECT_FALSE(Finite(r)) << "a position after the decay, at " << t;
            }
        }
    }
    EXPECT_GT(compared, 500);
}

// 28872 has its perigee inside the Earth but starts 228 km above the surface: the model gives its
// place until it comes down, near 50 minutes, and none from then on, whichever times are asked
// first.
TEST(SGP4Verification, SatelliteAboveTheSurfaceUntilItComesDown)
{
    if (!std::filesystem::exists(kVerificationFolder + "/tcppver.out"))
        SKIP_MISSING_PEER() << "python3-sgp4 is missing";
    const std::vector<VerificationSet> sets = ReadVerificationRun();
    const VerificationSet* minotaur = nullptr;
    for (const VerificationSet& set : sets)
        if (set.number == 28872) minotaur = &set;
    ASSERT_NE(minotaur, nullptr);
    double downAt = -1;
    for (double t = 0; t <= 120; t += 0.5) {
        SGP4State state{};
        double r[3], v[3];
        SGP4Propagate(&minotaur->elements, r, v, &state, t);
        if (!Finite(r) && downAt < 0) downAt = t;
        if (downAt >= 0) EXPECT_FALSE(Finite(r)) << "up again at " << t;
        if (Finite(r)) EXPECT_GE(std::hypot(r[0], r[1], r[2]), 1.0) << t;
    }
    EXPECT_GT(downAt, 50.0);
    EXPECT_LT(downAt, 55.0);
    // Asked in any order, one state gives the same answers as fresh ones.
    SGP4State shared{};
    for (double t : {100.0, 10.0, 60.0, 45.0, 30.0}) {
        double r[3], v[3];
        SGP4Propagate(&minotaur->elements, r, v, &shared, t);
        EXPECT_EQ(Finite(r), t < downAt) << t;
    }
}

}  // namespace
