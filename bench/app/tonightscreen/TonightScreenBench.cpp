// The tonight screen's reload over the default catalogues, from Paris on a December evening:
//   BM_ReloadObjectRowsAndCard: the best solar-system and deep-sky rows of the night and the Sun
//     and Moon card, as one reload of the screen computes them (goal: under 100 ms). Each
//     iteration moves the chart by a minute, so that no result of the previous one is reused.
#include "CSkyChart.h"
#include "DefaultSkyDatabase.h"
#include "SkyConstants.h"
#include "TonightRows.h"
#include "Utility.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr double kDegree = kDegToRadFull;
constexpr double kEvening = 2461391.2083333335;  // 2026-12-16 17:00 UT

void BM_ReloadObjectRowsAndCard(benchmark::State& state)
{
    std::unique_ptr<CSkyDatabase> database = OpenDefaultSkyDatabase();
    if (!database) {
        state.SkipWithError("no built catalogues (make data)");
        return;
    }
    CSkyChart chart(database.get(), "");
    chart.setTimeZone(1.0 / 24);
    chart.setLocation(2.3522 * kDegree, 48.8566 * kDegree, 35);
    kit::Utility::ChartHooks hooks;
    hooks.chart = [&chart] { return &chart; };
    kit::Utility::setChartHooks(hooks);
    int minute = 0;
    size_t rows = 0;
    for (auto _ : state) {
        chart.setJulianDate(kEvening + (minute++ % 60) / 1440.0);
        const auto solar = tonightscreen::TonightRows::solarSystemRows(chart);
        const auto deep = tonightscreen::TonightRows::deepSkyRows(chart);
        const tonightscreen::SunAndMoonCard card = tonightscreen::TonightRows::sunAndMoonCard(chart);
        rows = solar.size() + deep.size();
        benchmark::DoNotOptimize(card.moonIlluminatedFraction);
    }
    state.counters["rows"] = double(rows);
    kit::Utility::setChartHooks({});
}
BENCHMARK(BM_ReloadObjectRowsAndCard)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
