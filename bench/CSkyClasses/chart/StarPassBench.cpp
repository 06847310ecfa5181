// The star layer's update (placeStars) over the default sky data at 1920 x 1080: Orion at the
// centre of a 90-degree field, every catalogue star to magnitude 9, the sky changed at every frame
// as when time flows, so that every star of the regions in view is brought to its apparent place
// and projected. The regions' star arrays against the walk over their objects, in paired rounds
// (star_layer/zenithara/N, the arrays, and star_layer/walk/N; the side that runs first alternates). Counters:
// stars of the regions in view per second (each brought to its place and projected), stars placed
// per frame, and heap allocations per frame (none). Skipped when the data is not built.
#include "AllocationCounter.h"
#include "ChartLayers.h"
#include "DefaultSky.h"
#include "StarBatch.h"

#include "../../peers/PeerRounds.h"
#include "TestChart.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kWidthStarPassBench = 1920, kHeightStarPassBench = 1080;

// The chart with its star pass's source switchable.
struct StarLayerChart : TestChart {
    using TestChart::TestChart;
    void setStarArrays(bool on) { layers().stars.state.useArrays = on; }
    size_t placedCount() const { return layers().stars.state.placed.size(); }
};

// The stars of the loaded regions of a file, the view's regions once a pass has loaded them.
size_t LoadedStars(CSkyDataRegion* region)
{
    if (!region) return 0;
    size_t n = region->isLoaded() ? region->objectCount() : 0;
    for (int k = 0; k < 8; k++) n += LoadedStars(region->child(k));
    return n;
}

void StarLayer(benchmark::State& state, bool arrays)
{
    defaultsky::DefaultSky sky;
    if (!sky.ok()) {
        state.SkipWithError("the default sky data has not been built");
        return;
    }
    StarLayerChart chart(sky.database(), defaultsky::ImageFolder().c_str());
    sky.lookAtOrion(&chart, kWidthStarPassBench, kHeightStarPassBench, 90);
    chart.setStarMagLimit(9);
    chart.setStarArrays(arrays);
    chart.placeStars();  // loads the regions in view and builds their arrays
    size_t inView = 0;
    for (int file : {kStarsFile, kUserObjectFile, kTychoStarsFile, kGAIAStarsFile, kGAIAExtensionFile})
        if (CSkyDataFile* f = sky.database()->getDataFile(file)) inView += LoadedStars(f->root());

    size_t placed = 0;
    const size_t before = AllocationCount();
    for (auto _ : state) {
        chart.setSkyChanged(true);
        chart.placeStars();
        placed += chart.placedCount();
    }
    state.counters["allocs/frame"] =
        benchmark::Counter(double(AllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["placed/frame"] = benchmark::Counter(double(placed), benchmark::Counter::kAvgIterations);
    state.counters["stars in view"] = double(inView);
    state.counters["stars/s"] = benchmark::Counter(double(inView), benchmark::Counter::kIsIterationInvariantRate);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(inView));
}

const bool kRegistered = RegisterPeerRounds(
    "star_layer", "walk", [](benchmark::State& state) { StarLayer(state, true); },
    [](benchmark::State& state) { StarLayer(state, false); }, benchmark::kMillisecond);

}  // namespace
