// The catalogue container on a generated catalogue of one million stars (compact 18-byte star
// records in an octree of 585 regions, a number for every star and a name for every tenth): opening it,
// name lookups, number bisection on disk and in memory, and loading one region. Each reports
// its heap allocations, and the peak resident memory of the process after the work.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "AllocationCounter.h"
#include "CatalogFixtures.h"
#include "CSkyDataFile.h"
#include "CStar.h"

namespace {

constexpr uint32_t kStars = 1000000;
constexpr int kDepth = 3;
const char* kPath = "/tmp/zenithara-bench-1M-stars.skydat";

// The leaf region holding a position in [-1, 1]^3: child k by octant, bit 0 x, bit 1 y, bit 2 z.
uint32_t LeafOf(const float* p)
{
    uint32_t id = 0;
    float lo[3] = {-1, -1, -1}, size = 2;
    for (int level = 0; level < kDepth; level++) {
        size /= 2;
        uint32_t k = 0;
        for (int axis = 0; axis < 3; axis++)
            if (p[axis] >= lo[axis] + size) {
                k |= 1u << axis;
                lo[axis] += size;
            }
        id = 8 * id + 1 + k;
    }
    return id;
}

void AddRegions(CSkyDataWriter& writer, uint32_t id, const float* lo, float size, int level)
{
    const float hi[3] = {lo[0] + size, lo[1] + size, lo[2] + size};
    writer.addRegion(id, -1.5f, 12, lo, hi);
    if (level == kDepth) return;
    for (uint32_t k = 0; k < 8; k++) {
        float child[3];
        for (int axis = 0; axis < 3; axis++) child[axis] = lo[axis] + ((k >> axis) & 1 ? size / 2 : 0);
        AddRegions(writer, 8 * id + 1 + k, child, size / 2, level + 1);
    }
}

void WriteCatalogue();

const CSkyDataFile& Catalogue()
{
    static CSkyDataFile* file = [] {
        // Generated in a child process, so that the peak memory reported is the reader's own.
        pid_t child = fork();
        if (child == 0) {
            WriteCatalogue();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        std::atexit([] { unlink(kPath); });
        auto* opened = new CSkyDataFile(kPath);
        opened->readHeader();
        opened->readIndices(false);
        opened->loadIndex(0);
        return opened;
    }();
    return *file;
}

void WriteCatalogue()
{
    CSkyDataWriter writer;
    writer.setFixedRecordLength(CStar::kCompactRecordLength);
    const float lo[3] = {-1, -1, -1};
    AddRegions(writer, 0, lo, 2, 0);
    std::mt19937 random(1);
    std::normal_distribution<float> gauss;
    for (uint32_t n = 1; n <= kStars; n++) {
        float p[3] = {gauss(random), gauss(random), gauss(random)};
        float r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) + 1e-6f;
        for (float& c : p) c /= r;
        uint32_t region = LeafOf(p);
        int record = writer.addCompactStar(region, fixtures::FixtureCatalogNumber(n), std::atan2(p[1], p[0]),
                                           std::asin(p[2]), 6 + 6.0f * n / kStars);
        if (record >= 0 && n % 10 == 0)
            writer.addNameEntry(("Star " + std::to_string(n)).c_str(), region, static_cast<uint16_t>(record));
    }
    writer.write(kPath, CSkyDataWriter::ByteOrder::kLittle, CSkyDataWriter::Form::kSingleFile);
}

void ReportAllocationsCatalogueBench(benchmark::State& state, size_t before)
{
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peakRSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_CatalogueOpen(benchmark::State& state)
{
    Catalogue();
    size_t before = AllocationCount();
    for (auto _ : state) {
        CSkyDataFile file(kPath);
        benchmark::DoNotOptimize(file.readHeader());
        benchmark::DoNotOptimize(file.readIndices(false));
    }
    ReportAllocationsCatalogueBench(state, before);
}
BENCHMARK(BM_CatalogueOpen)->Unit(benchmark::kMicrosecond);

// The name index of 100 000 names held in memory, as the database keeps those of the star files.
void BM_CatalogueNameLookup(benchmark::State& state)
{
    CSkyDataFile& file = const_cast<CSkyDataFile&>(Catalogue());
    CIndexEntry* results[8];
    uint32_t n = 0;
    size_t before = AllocationCount();
    for (auto _ : state) {
        std::string name = "Star " + std::to_string(10 * (1 + (n++ * 7919) % (kStars / 10)));
        int found = file.searchIndices(0, name.c_str(), kIndexNameCaseSensitive, results, 1);
        benchmark::DoNotOptimize(found);
        FreeIndexResults(results, found);
    }
    ReportAllocationsCatalogueBench(state, before);
}
BENCHMARK(BM_CatalogueNameLookup)->Unit(benchmark::kMicrosecond);

// Bisection over the million number entries, read from the file (0) or loaded (1).
void BM_CatalogueNumberBisection(benchmark::State& state)
{
    Catalogue();
    CSkyDataFile file(kPath);
    file.readHeader();
    file.readIndices(false);
    if (state.range(0)) file.loadIndex(4);
    CIndexEntry* results[4];
    uint32_t n = 0;
    size_t before = AllocationCount();
    for (auto _ : state) {
        int found =
            file.searchIndices(fixtures::FixtureCatalogNumber(1 + (n++ * 104729) % kStars), nullptr, 0, results, 4);
        if (found != 1) state.SkipWithError("number not found");
        FreeIndexResults(results, found);
    }
    ReportAllocationsCatalogueBench(state, before);
}
BENCHMARK(BM_CatalogueNumberBisection)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One leaf region of about 2 000 stars decoded and dropped again.
void BM_CatalogueRegionLoad(benchmark::State& state)
{
    CSkyDataFile& file = const_cast<CSkyDataFile&>(Catalogue());
    uint32_t leaf = 0;
    size_t before = AllocationCount();
    for (auto _ : state) {
        // The 512 regions of the deepest level are 73 to 584.
        CSkyDataRegion* region = file.findRegion(73 + leaf++ % 512);
        benchmark::DoNotOptimize(file.loadRegion(region));
        region->unloadObjects();
    }
    ReportAllocationsCatalogueBench(state, before);
}
BENCHMARK(BM_CatalogueRegionLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
