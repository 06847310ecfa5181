// The KML reader's speed on a long path: one line string of 200,000 points, read from memory.
#include "KMLParser.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// Builds one synthetic KML document and feeds it to two benchmarks, the whole parser and the
// coordinates reader alone, so that comparing them shows what the markup around the tuples costs.
// Both make the text before the timed loop and count points, not bytes, as the items processed.
std::string LongPath(int points)
{
    std::string text = "<?xml version=\"1.0\"?><kml><Document><Placemark><name>Path</name><LineString><coordinates>";
    char tuple[64];
    for (int i = 0; i < points; ++i) {
        std::snprintf(tuple, sizeof tuple, "%.6f,%.6f,0\n", -120.0 + 60.0 * i / points, 20.0 + 30.0 * i / points);
        text += tuple;
    }
    return text + "</coordinates></LineString></Placemark></Document></kml>";
}

void BM_ParseLongPath(benchmark::State& state)
{
    const std::string text = LongPath(int(state.range(0)));
    for (auto _ : state) {
        events::KMLParser parser("");
        parser.parseText(text);
        benchmark::DoNotOptimize(parser.overlays().front()->points.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseLongPath)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The coordinates reader alone on the same path's text.
void BM_ReadCoordinates(benchmark::State& state)
{
    const std::string path = LongPath(int(state.range(0)));
    // Skips the 13 characters of the opening tag, so the text starts at the first tuple, -120,20.
    // The closing tags stay on the end, after the last tuple.
    const std::string text = path.substr(path.find("<coordinates>") + 13);
    for (auto _ : state) benchmark::DoNotOptimize(events::ParseKMLCoordinates(text).size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadCoordinates)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
