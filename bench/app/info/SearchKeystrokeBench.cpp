// From a keystroke in the search field to the updated matches below it, over the build's default
// catalogues: the engine's text search into the shared list, the sort by number then name, the
// model's reset and the rows a screen shows first (names, summaries and icons of the first
// twelve). Each prefix of a few names is timed as its own case, with the matches' catalogue
// regions in memory and after the chart has purged them; the goal is one frame (16 ms).
#include <benchmark/benchmark.h>

#include "AppBridge.h"
#include "ChartModel.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyDatabase.h"
#include "CSkyDataFile.h"
#include "CSkyDataRegion.h"
#include "ListMgr.h"
#include "RunLoop.h"
#include "SearchViewController.h"
#include "SkyObjectResultsModel.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "Window.h"

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct Sky {
    std::unique_ptr<CSkyDatabase> database;
    std::unique_ptr<ui::Window> window;
    std::unique_ptr<app::ChartView> view;
    std::unique_ptr<app::ChartViewController> controller;
    std::unique_ptr<app::ChartModel> model;
};

Sky* OpenSky()
{
    static Sky* sky = [] {
        static int argc = 1;
        static char name[] = "bench_InfoSearch";
        static char* argv[] = {name, nullptr};
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        new QApplication(argc, argv);
        fnd::RunLoop::main().useVirtualClock();
        app::SetExecutablePath(ZENITHARA_SOURCE_DIR "/resources/zenithara");
        auto* made = new Sky;
        made->database = std::make_unique<CSkyDatabase>("");
        made->database->setDataDirectory(SKYDATA_DIR);
        made->database->openSolarSystemFile("SolarSystem.skydat", true);
        made->database->openStarsFile("Stars.skydat");
        made->database->openTychoStarsFile("TychoStars.skydat");
        made->database->openDeepSkyDataFile("DeepSky.skydat");
        made->database->openConstellationsFile("Constellations.skydat");
        made->window = ui::Window::createHeadless(400, 300);
        if (!made->window) return static_cast<Sky*>(nullptr);
        made->view = std::make_unique<app::ChartView>(made->database.get(), &made->window->surface(), 1.0);
        made->controller = std::make_unique<app::ChartViewController>(made->view.get(), app::UserProfile::userProfile(),
                                                                      fnd::UserDefaults::standard());
        made->controller->setRealTime(false);
        made->model = std::make_unique<app::ChartModel>();
        made->model->attach(made->controller.get());
        ListMgr::setSkyDatabase(made->database.get());
        return made;
    }();
    return sky;
}

void BM_KeystrokeToResults(benchmark::State& state, const char* prefix)
{
    Sky* sky = OpenSky();
    if (!sky) {
        state.SkipWithError("no OpenGL ES surface");
        return;
    }
    info::SkyObjectResultsModel model(*sky->model);
    int found = 0;
    for (auto _ : state) {
        const std::vector<SkyObjectID> ids = info::SearchViewController::searchText(
            sky->controller->pSkyChart(), prefix, info::SearchViewController::kLiveRoom);
        found = static_cast<int>(ids.size());
        model.setObjectIDs(ids.data(), found);
        for (int row = 0; row < std::min(found, 12); row++) benchmark::DoNotOptimize(model.index(row).data());
    }
    state.counters["found"] = found;
}

// Every region of a file's tree emptied.
void UnloadRegions(CSkyDataRegion* region)
{
    if (!region) return;
    region->unloadObjects();
    for (int k = 0; k < 8; k++) UnloadRegions(region->child(k));
}

// The same keystroke with none of the star and deep-sky records in memory, as after the chart's
// purge of the regions it does not show (every 257 frames). The unloading is not timed.
void BM_KeystrokeAfterPurge(benchmark::State& state, const char* prefix)
{
    Sky* sky = OpenSky();
    if (!sky) {
        state.SkipWithError("no OpenGL ES surface");
        return;
    }
    info::SkyObjectResultsModel model(*sky->model);
    int found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int file : {kStarsFile, kTychoStarsFile, kDeepSkyFile})
            if (CSkyDataFile* data = sky->database->getDataFile(file)) UnloadRegions(data->root());
        state.ResumeTiming();
        const std::vector<SkyObjectID> ids = info::SearchViewController::searchText(
            sky->controller->pSkyChart(), prefix, info::SearchViewController::kLiveRoom);
        found = static_cast<int>(ids.size());
        model.setObjectIDs(ids.data(), found);
        for (int row = 0; row < std::min(found, 12); row++) benchmark::DoNotOptimize(model.index(row).data());
    }
    state.counters["found"] = found;
}

// Every prefix of names a user types, from the second letter (a single letter searches no names).
const char* const kPrefixes[] = {"An",   "And",    "Andr",   "Andro",   "Androm",  "Andromeda", "Si",        "Sir",
                                 "Siri", "Sirius", "Ju",     "Jup",     "Jupiter", "M",         "M3",        "M31",
                                 "NGC",  "NGC 2",  "NGC 22", "NGC 224", "HIP",     "HIP 3",     "HIP 32349", "Al",
                                 "Be",   "Ca",     "Ma",     "Sa",      "Ve",      "1",         "12"};

[[maybe_unused]] const bool kRegistered = [] {
    for (const char* prefix : kPrefixes)
        benchmark::RegisterBenchmark((std::string("BM_KeystrokeToResults/") + prefix).c_str(), BM_KeystrokeToResults,
                                     prefix)
            ->Unit(benchmark::kMillisecond);
    for (const char* prefix : kPrefixes)
        benchmark::RegisterBenchmark((std::string("BM_KeystrokeAfterPurge/") + prefix).c_str(), BM_KeystrokeAfterPurge,
                                     prefix)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
