// The series sums against a long-double sum of the same terms: the four-lane path may differ from
// it by rounding only, for every series of every planet and at dates near and far from J2000.
#include "CosineSeries.h"
#include "TheoryTables.h"

#include <gtest/gtest.h>

#include <cmath>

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
                    const double sum = SumCosineSeries(series.terms, series.count, t);
                    EXPECT_NEAR(sum, static_cast<double>(exact), 1e-15 * static_cast<double>(magnitude) + 1e-300)
                        << series.count << " terms at t " << t;
                    checked += series.count >= 8;
                }
    EXPECT_GT(checked, 100);  // the four-lane path ran
}

}  // namespace
