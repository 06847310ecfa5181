// Shared set-up of the chart's benchmarks: one headless OpenGL ES context of 1280 x 800 pixels for
// the whole program with the lighting program current, and the allocations-per-iteration counter.
#pragma once

#include "AllocationCounter.h"
#include "BasicLighting.h"
#include "HeadlessSurface.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace chartbench {

constexpr int kWidth = 1280, kHeight = 800;

inline bool MakeContext()
{
    static std::unique_ptr<pgl::HeadlessSurface> surface = [] {
        auto made = pgl::HeadlessSurface::create(kWidth, kHeight);
        if (made) InitBasicLightingProgram((std::string(ZENITHARA_SOURCE_DIR) + "/resources/Shaders").c_str(), false);
        return made;
    }();
    return surface && surface->makeCurrent();
}

// Hot paths allocate nothing: the count per iteration is reported next to the time.
inline void ReportAllocations(benchmark::State& state, size_t before)
{
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

}  // namespace chartbench
