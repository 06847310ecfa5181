// The sky-survey cache trim over 1,000 cached photographs of 10 KB each, against a limit of 5 MB
// (half the files go, oldest first). Each iteration makes the files again outside the timing.
// Goal: under 50 ms. The home (ZENITHARA_HOME) is a temporary folder removed at the end.
#include "DSSCache.h"
#include "UserDefaults.h"
#include "Utility.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

void BM_TrimThousandCachedImages(benchmark::State& state)
{
    char pattern[] = "/tmp/dss-trim-XXXXXX";
    const char* home = mkdtemp(pattern);
    if (!home) {
        state.SkipWithError("no temporary home");
        return;
    }
    setenv("ZENITHARA_HOME", home, 1);
    fnd::UserDefaults::standard().setInteger("DSSCacheSize", 5);
    const fs::path folder = kit::DSSCacheDirectory();
    const std::string bytes(10 * 1024, 'G');
    const auto now = fs::file_time_type::clock::now();
    for (auto _ : state) {
        state.PauseTiming();
        fs::create_directories(folder);
        for (int i = 0; i < 1000; ++i) {
            const fs::path path = folder / ("HIP " + std::to_string(i) + "_30x53.gif");
            std::ofstream(path, std::ios::binary) << bytes;
            fs::last_write_time(path, now - std::chrono::seconds(i));
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(kit::Utility::flushDSSCache(fnd::UserDefaults::standard(), true));
    }
    fs::remove_all(home);
}
BENCHMARK(BM_TrimThousandCachedImages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
