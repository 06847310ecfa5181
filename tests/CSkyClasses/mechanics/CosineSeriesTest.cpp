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
                    const double sum = SumPackedSeries(PackSeries(series.terms, series.count, a.data(), b.data(), c.data()), t);
                    EXPECT_NEAR(sum, static_cast<double>(exact), 1e-15 * static_cast<double>(magnitude) + 1e-300)
                        << series.count << " terms at t " << t;
                    checked++;
                }
    EXPECT_GT(checked, 100);
}

}  // namespace
