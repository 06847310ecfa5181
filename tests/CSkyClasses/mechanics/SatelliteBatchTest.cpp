// The catalogue propagated in one pass against each set propagated alone with a fresh state: the
// same numbers in the same places, whatever the model, the epoch's form or the order of the times.
#include "SatelliteBatch.h"
#include "SatelliteElementSets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Sets over the models' ranges: low-perigee (drag terms dropped), ordinary and high near-Earth
// orbits, 12-hour and 24-hour resonant and non-resonant deep-space orbits, eccentric ones, one with
// a year-and-day epoch, and one that has decayed by the later times.
std::vector<SatelliteElements> Catalogue()
{
    struct Set {
        double epoch, inclination, eccentricity, revPerDay, bstar;
    } kinds[] = {
        {2460000.5, 51.6, 0.0006, 15.50, 3.0e-4},  {2460000.5, 98.2, 0.0012, 14.57, 5.0e-5},
        {2460010.25, 28.5, 0.0150, 16.20, 2.0e-4}, {23032.5, 86.4, 0.0002, 14.34, 1.0e-5},
        {2459990.5, 55.0, 0.0050, 2.0056, 0.0},    {2460000.5, 64.6, 0.7070, 2.00813614, 1.0e-4},
        {2460000.5, 0.05, 0.0002, 1.00271, 0.0},   {2460003.75, 7.0, 0.7300, 2.25, 1.0e-5},
        {2460000.5, 63.0, 0.1000, 6.30, 1.0e-4},   {2460000.5, 30.0, 0.0010, 16.40, 5.0e-2},
    };
    std::vector<SatelliteElements> sets;
    for (int k = 0; k < 200; k++) {
        const Set& s = kinds[k % 10];
        sets.push_back(MakeSatelliteElements(s.epoch, s.inclination, std::fmod(k * 137.5, 360.0), s.eccentricity,
                                             std::fmod(k * 71.3, 360.0), std::fmod(k * 222.5, 360.0), s.revPerDay,
                                             s.bstar));
    }
    return sets;
}

TEST(SatelliteBatch, EqualsEachSetPropagatedAlone)
{
    const std::vector<SatelliteElements> sets = Catalogue();
    SatelliteBatch batch;
    batch.assign(sets.data(), sets.size());
    ASSERT_EQ(batch.size(), sets.size());
    std::vector<double> positions(3 * sets.size()), velocities(3 * sets.size());
    int decayed = 0, deep = 0;
    // Forward in small and large steps, then back before the epochs: the deep-space integrator
    // goes on from its last point or starts again, and neither may change a result.
    for (double jd : {2460001.0, 2460001.0 + 1.0 / 86400, 2460004.5, 2460030.0, 2459995.0, 2460200.0}) {
        batch.propagate(jd, positions.data(), velocities.data());
        for (size_t i = 0; i < sets.size(); i++) {
            double r[3], v[3];
            const double minutes = SatelliteMinutesSinceEpoch(jd, sets[i].epoch);
            if (SGP4IsDeepSpace(&sets[i])) {
                SDP4State state{};
                SDP4Propagate(&sets[i], r, v, &state, minutes);
                deep++;
            } else {
                SGP4State state{};
                SGP4Propagate(&sets[i], r, v, &state, minutes);
            }
            if (std::isnan(r[0])) decayed++;
            for (int j = 0; j < 3; j++) {
                // NaN (a decayed orbit) compares equal to NaN only through its bits being NaN too.
                if (std::isnan(r[j])) {
                    EXPECT_TRUE(std::isnan(positions[3 * i + j])) << i << " at " << jd;
                    continue;
                }
                EXPECT_EQ(positions[3 * i + j], r[j]) << "set " << i << " at " << jd;
                EXPECT_EQ(velocities[3 * i + j], v[j]) << "set " << i << " at " << jd;
            }
        }
    }
    // The catalogue reaches both models and a decayed orbit.
    EXPECT_GT(deep, 0);
    EXPECT_GT(decayed, 0);
}

}  // namespace
