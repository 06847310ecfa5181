// The widget document the program builds at launch, over the default catalogues, from Paris on a
// December morning:
//   BM_BuildWidgetDocument: the events search over the 31 days, the Sun's and the Moon's rows and
//     phase of each day, and the pretty-printed text that is stored (goal: under 200 ms). The
//     calendar's download is not part of it (it arrives later, over the network).
#include "CSkyChart.h"
#include "DefaultSkyDatabase.h"
#include "SkyConstants.h"
#include "UserDefaults.h"
#include "WidgetData.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr double kDegree = kDegToRadFull;
constexpr double kMorning = 2461390.9166666665;  // 2026-12-16 10:00 UT

void BM_BuildWidgetDocument(benchmark::State& state)
{
    std::unique_ptr<CSkyDatabase> database = OpenDefaultSkyDatabase();
    if (!database) {
        state.SkipWithError("no built catalogues (make data)");
        return;
    }
    CSkyChart chart(database.get(), "");
    chart.setTimeZone(1.0 / 24);
    chart.editableMechanics().setTimeFormat("%H:%M");
    chart.setLocation(2.3522 * kDegree, 48.8566 * kDegree, 35);
    int minute = 0;
    size_t bytes = 0, events = 0;
    for (auto _ : state) {
        // A minute later each time, so that nothing of the previous build is reused.
        const double now = kMorning + (minute++ % 60) / 1440.0;
        const double start = app::TonightWidgetData::firstDayStart(chart, now);
        const std::vector<SkyEvent> found =
            app::TonightWidgetData::findEvents(chart, fnd::UserDefaults::standard(), start, start + 30);
        const std::string text = app::TonightWidgetData::buildDocument(chart, now, found).dump(2);
        bytes = text.size();
        events = found.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = double(bytes);
    state.counters["events"] = double(events);
}
BENCHMARK(BM_BuildWidgetDocument)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
