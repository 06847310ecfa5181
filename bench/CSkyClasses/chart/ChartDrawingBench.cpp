// The chart's flat drawing under load in a headless OpenGL ES context: the labels of 2,000
// objects laid out (placed around their points without overlap) and drawn per frame, and the
// rate at which line and mesh vertices are queued and drawn. Each reports its allocations per
// iteration, which must be 0 once the atlases exist.
#include "AllocationCounter.h"
#include "BasicLighting.h"
#include "ChartBench.h"
#include "ChartFixtures.h"
#include "CSkyChart.h"
#include "HeadlessSurface.h"
#include "TestChart.h"

#include <benchmark/benchmark.h>
#include <EGL/egl.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using chartbench::kHeight;
using chartbench::kWidth;
using chartbench::ReportAllocations;
constexpr int kObjects = 2000;

// Uses the context another benchmark made current, else makes one, with the lighting program.
bool MakeLightingContext()
{
    static std::unique_ptr<pgl::HeadlessSurface> surface;
    if (eglGetCurrentContext() != EGL_NO_CONTEXT && BasicLightingProgram()) return true;
    surface = pgl::HeadlessSurface::create(kWidth, kHeight);
    if (!surface) return false;
    InitBasicLightingProgram((std::string(ZENITHARA_SOURCE_DIR) + "/resources/Shaders").c_str(), false);
    return surface->makeCurrent();
}

struct DrawingBench {
    bool context = MakeLightingContext();
    chartfixtures::SkyFolder sky;
    TestChart chart{sky.database(), ""};
    char names[kObjects][16];
    float x[kObjects], y[kObjects];
    DrawingBench()
    {
        chart.setViewport(0, 0, kWidth, kHeight, 0, 0, 0, 0);
        // Fixed pseudo-random places and catalogue-like names.
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1 << 24);
        };
        for (int i = 0; i < kObjects; i++) {
            snprintf(names[i], sizeof names[i], "HD %d", 1000 + 37 * i);
            x[i] = next() * kWidth;
            y[i] = next() * kHeight;
        }
    }
    int layOutLabels()
    {
        chart.clearLabelRects();
        int placed = 0;
        for (int i = 0; i < kObjects; i++) placed += chart.drawLabelAround(names[i], 1, 1, x[i], y[i], 6) ? 1 : 0;
        return placed;
    }
};

void BM_LabelsOf2000Objects(benchmark::State& state)
{
    DrawingBench bench;
    if (!bench.context) state.SkipWithError("no GL context");
    int placed = bench.layOutLabels();  // makes the atlas
    const size_t before = AllocationCount();
    for (auto _ : state) placed = bench.layOutLabels();
    ReportAllocations(state, before);
    state.counters["placed"] = placed;
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}
BENCHMARK(BM_LabelsOf2000Objects)->Unit(benchmark::kMillisecond);

void BM_LineVerticesQueued(benchmark::State& state)
{
    DrawingBench bench;
    if (!bench.context) state.SkipWithError("no GL context");
    bench.chart.setThickLines(state.range(0) != 0);
    constexpr int kSegments = 5000;
    const size_t before = AllocationCount();
    for (auto _ : state) {
        bench.chart.moveToXY(0, 0);
        for (int i = 0; i < kSegments; i++) bench.chart.lineToXY(float(i % kWidth), float((i * 7) % kHeight));
        bench.chart.strokePath();
    }
    ReportAllocations(state, before);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSegments * (state.range(0) ? 12 : 2));
}
BENCHMARK(BM_LineVerticesQueued)->Arg(0)->Arg(1);

void BM_MeshTrianglesQueued(benchmark::State& state)
{
    DrawingBench bench;
    if (!bench.context) state.SkipWithError("no GL context");
    bench.chart.setFieldOfView(2.0);
    const Vector3 none = {0, 0, 0};
    MeshGrid* grid = MakeSphereMesh(-72, &none, 1.0, 512, 256);
    TextureBatch batch = {};
    batch.tint[0] = batch.tint[1] = batch.tint[2] = 1;
    const TextureData texture = {0, 512, 256};
    int64_t vertices = 0;
    const size_t before = AllocationCount();
    for (auto _ : state) {
        bench.chart.projectMesh(grid);
        bench.chart.beginTextureBatch(&batch, &texture);
        for (int i = 0; i + 1 < grid->rows; i++)
            for (int j = 0; j + 1 < grid->columns; j++) {
                const MeshVertex* v = grid->vertices[i] + j;
                const MeshVertex* w = grid->vertices[i + 1] + j;
                bench.chart.addMeshTriangle(&batch, v, v + 1, w);
                bench.chart.addMeshTriangle(&batch, v + 1, w + 1, w);
            }
        vertices += bench.chart.bufferCount();
        bench.chart.drawTextureBatch(&batch);
    }
    ReportAllocations(state, before);
    state.SetItemsProcessed(vertices);
    FreeMeshGrid(grid);
}
BENCHMARK(BM_MeshTrianglesQueued);

}  // namespace
