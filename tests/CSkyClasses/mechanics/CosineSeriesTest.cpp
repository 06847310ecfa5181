// The series sums against a long-double sum of the same terms: the vector paths may differ from it
// by rounding only, for every series of every planet (padded tails included) and at dates near and
// far from J2000.
#include "CosineSeries.h"
#include "TheoryTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(CosineSeries, EverySeriesAgreesWithAnExactSumToRounding)
{
    int checked = 0;
    for (const PlanetSeriesSet& planet : kAbridgedVsop87D)
        for (const auto& coordinate : planet.series)
            for (const SeriesRef& series : coordinate)
                for (double t : {-2.0, -0.137, 0.0, 0.02468, 0.5, 3.0}) {
                    long double exact = 0.0L, magnitude = 0.0L;
                    for (int k = 0; k < series.count; k++) {
                        const SeriesTerm& term = series.terms[k];
                        // The argument rounded as the engine rounds it; the rest carried exactly.
                        const double angle = term.b + term.c * t;
                        exact += static_cast<long double>(term.a) * cosl(static_cast<long double>(angle));
                        magnitude += fabsl(static_cast<long double>(term.a));
                    }
                    const int length = PackedSeriesLength(series.count);
                    std::vector<double> a(length), b(length), c(length);
                    const double sum =
                        SumPackedSeries(PackSeries(series.terms, series.count, a.data(), b.data(), c.data()), t);
                    EXPECT_NEAR(sum, static_cast<double>(exact), 1e-15 * static_cast<double>(magnitude) + 1e-300)
                        << series.count << " terms at t " << t;
                    checked++;
                }
    EXPECT_GT(checked, 100);
}

// The one-pass sine and cosine (with its reduction by quarter turns, and the library's functions
// beyond a million radians) and Taylor's step: the series at t + h from the derivatives at t, against
// the long-double sum at t + h, for light-time steps of a second to half a day and a step of a year
// that the remainder bound rules out.
TEST(CosineSeries, DerivativesGiveTheSeriesNearby)
{
    const double kDay = 1.0 / 365250.0;  // in millennia
    int checked = 0, beyond = 0;
    for (const PlanetSeriesSet& planet : kAbridgedVsop87D)
        for (const auto& coordinate : planet.series)
            for (const SeriesRef& series : coordinate) {
                if (series.count == 0) continue;
                const int length = PackedSeriesLength(series.count);
                std::vector<double> a(length), b(length), c(length);
                const PackedSeries packed = PackSeries(series.terms, series.count, a.data(), b.data(), c.data());
                for (double t : {-2.0, 0.0, 0.02468, 3.0, 9.5})
                    for (double h : {0.0, -kDay / 86400.0, -0.01 * kDay, -0.5 * kDay, 365.25 * kDay}) {
                        double d[5];
                        SumPackedSeriesDerivatives(packed, t, d);
                        long double exact = 0.0L, magnitude = 0.0L;
                        for (int k = 0; k < series.count; k++) {
                            const SeriesTerm& term = series.terms[k];
                            const long double angle =
                                static_cast<long double>(term.b + term.c * t) + static_cast<long double>(term.c) * h;
                            exact += static_cast<long double>(term.a) * cosl(angle);
                            magnitude += fabsl(static_cast<long double>(term.a));
                        }
                        const double bound = FifthDerivativeBound(packed) * std::pow(fabs(h), 5) / 120.0;
                        if (bound > 1e-16) {
                            beyond++;
                            continue;
                        }
                        EXPECT_NEAR(SeriesNear(d, h), static_cast<double>(exact),
                                    2e-15 * static_cast<double>(magnitude) + 1e-16 + 1e-300)
                            << series.count << " terms at t " << t << " + " << h;
                        checked++;
                    }
            }
    EXPECT_GT(checked, 500);
    EXPECT_GT(beyond, 10);  // the year's step is out of reach for the faster series
}

}  // namespace
