// The events finder over the default catalogues and ephemeris files, from Paris:
//   BM_SearchEveryCategory/days: one search of 7, 30, 365 and 3652 days with every category of
//     the filter pages on (Reset, plus the solstices and equinoxes), as the finder's worker runs it.
//   BM_DefaultWeekListed: the finder screen's first opening under a fresh install's filters, from
//     the start of its search to the events in its list (goal: under 0.2 s).
//   BM_TenYearsLongestLoopPass: the screen searching ten years with every category on; the
//     counters longest_pass_ms and longest_pass_thread_ms are the wall time of the longest pass of
//     the window's event loop meanwhile and the most processor time the main thread spent in one
//     pass, the start of the search (its observer snapshot) and the listing of its events included
//     (goal: no pass over 16 ms; on a busy machine the wall time also holds other processes' turns).
#include "AppBridge.h"
#include "ChartModel.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "DefaultSkyDatabase.h"
#include "EventSearchConfiguration.h"
#include "EventsFinderViewController.h"
#include "KVDatePicker.h"
#include "ObserverState.h"
#include "RunLoop.h"
#include "SkyConstants.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "Window.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr double kDegree = kDegToRadFull;
constexpr double k2025 = 2460676.5;  // 2025 January 1, 0h UT

// A main chart screen on a headless window over the default sky data, the finder's chart.
struct MainChart {
    MainChart()
    {
        app::SetExecutablePath(ZENITHARA_BUILD_DIR "/zenithara");
        database = OpenDefaultSkyDatabase();
        window = ui::Window::createHeadless(400, 300);
        if (!database || !window) return;
        view = std::make_unique<app::ChartView>(database.get(), &window->surface(), 1.0);
        controller = std::make_unique<app::ChartViewController>(view.get(), app::UserProfile::userProfile(),
                                                                fnd::UserDefaults::standard());
        controller->setRealTime(false);
        model.attach(controller.get());
        CSkyChart* chart = view->chart();
        chart->setLocation(2.35 * kDegree, 48.85 * kDegree, 35);
        chart->setJulianDate(k2025);
    }
    ~MainChart()
    {
        model.attach(nullptr);
        controller.reset();
        view.reset();
    }
    bool ok() const { return controller != nullptr; }

    std::unique_ptr<CSkyDatabase> database;
    std::unique_ptr<ui::Window> window;
    std::unique_ptr<app::ChartView> view;
    std::unique_ptr<app::ChartViewController> controller;
    app::ChartModel model;
};

// Made by main once the Qt application exists, and gone before it ends.
MainChart* gChart = nullptr;

MainChart& Chart() { return *gChart; }

void EveryCategoryOn()
{
    events::EventSearchConfiguration::resetFilters(fnd::UserDefaults::standard());
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    for (const char* key :
         {"ShowEventsSolsticeEquinox", "ShowSolsticeEquinoxEventsMarchEquinox", "ShowSolsticeEquinoxEventsJuneSolstice",
          "ShowSolsticeEquinoxEventsSeptemberEquinox", "ShowSolsticeEquinoxEventsDecemberSolstice"})
        defaults.setBool(key, true);
}

void FreshInstallFilters()
{
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    for (const char* key : events::EventSearchConfiguration::resetKeys()) defaults.removeObjectForKey(key);
    defaults.removeObjectForKey("ShowEventsVisibleAnywhere");
    defaults.removeObjectForKey("ShowEventsSolsticeEquinox");
}

void BM_SearchEveryCategory(benchmark::State& state)
{
    if (!Chart().ok()) {
        state.SkipWithError("no default sky data or no headless surface");
        return;
    }
    EveryCategoryOn();
    EventSearchRequest request;
    events::EventSearchConfiguration::fillSkyEventConfiguration_fromUserDefaultsWithKeySuffix(
        fnd::UserDefaults::standard(), &request, "");
    const ObserverState observer(Chart().view->chart()->mechanics());
    std::vector<SkyEvent> events;
    for (auto _ : state)
        events::EventSearchConfiguration::findEvents_forStart_end_config(&events, k2025, k2025 + double(state.range(0)),
                                                                         &request, observer);
    state.counters["events"] = double(events.size());
}
BENCHMARK(BM_SearchEveryCategory)->Arg(7)->Arg(30)->Arg(365)->Arg(3652)->Unit(benchmark::kMillisecond)->Iterations(1);

double ThreadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The longest pass of the window's event loop: its wall time, and the main thread's processor
// time in it (what the window's own work costs, whatever else the machine runs meanwhile).
struct LongestPass {
    double wallMs = 0, threadMs = 0;
    void add(double wall, double thread)
    {
        wallMs = std::max(wallMs, wall);
        threadMs = std::max(threadMs, thread);
    }
};

// Starts the finder's search of the range (as a picker's change does) and runs the main
// loop until its events are listed; the seconds that took.
double ListRange(events::EventsFinderViewController& finder, double start, double end, LongestPass* longest)
{
    auto dateTime = [](double jd) { return QDateTime::fromMSecsSinceEpoch(qint64((jd - 2440587.5) * 86400000.0)); };
    QElapsedTimer total, pass;
    total.start();
    pass.start();
    double thread = ThreadMilliseconds();
    {
        const QSignalBlocker quietStart(finder.startDateTime()), quietEnd(finder.endDateTime());
        finder.startDateTime()->setDateTime(dateTime(start));
        finder.endDateTime()->setDateTime(dateTime(end));
    }
    finder.datePickerFinished();
    LongestPass passes;
    passes.add(double(pass.nsecsElapsed()) / 1e6, ThreadMilliseconds() - thread);
    while (finder.searching()) {
        pass.restart();
        thread = ThreadMilliseconds();
        fnd::RunLoop::main().runOnce();
        QApplication::processEvents();
        passes.add(double(pass.nsecsElapsed()) / 1e6, ThreadMilliseconds() - thread);
    }
    if (longest) *longest = passes;
    return double(total.nsecsElapsed()) / 1e9;
}

void ScreenBench(benchmark::State& state, double days, bool everyCategory)
{
    if (!Chart().ok()) {
        state.SkipWithError("no default sky data or no headless surface");
        return;
    }
    everyCategory ? EveryCategoryOn() : FreshInstallFilters();
    events::EventsFinderViewController finder(
        &Chart().model, [] { return Chart().view->chart(); }, nullptr, app::UserProfile::userProfile());
    finder.resize(480, 720);
    finder.show();
    ListRange(finder, k2025, k2025 + 1, nullptr);  // the window drawn once before
    LongestPass longest;
    for (auto _ : state) state.SetIterationTime(ListRange(finder, k2025, k2025 + days, &longest));
    state.counters["events"] = double(finder.events().size());
    state.counters["longest_pass_ms"] = longest.wallMs;
    state.counters["longest_pass_thread_ms"] = longest.threadMs;
    finder.hide();
    events::EventsFinderViewController::waitUntilSearchesEnd();
}

void BM_DefaultWeekListed(benchmark::State& state) { ScreenBench(state, 7, false); }
BENCHMARK(BM_DefaultWeekListed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TenYearsLongestLoopPass(benchmark::State& state) { ScreenBench(state, 3652, true); }
BENCHMARK(BM_TenYearsLongestLoopPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A home of its own, removed at the end: the benchmark's filters are not the user's.
    std::string home;
    if (!std::getenv("ZENITHARA_HOME")) {
        std::string pattern = (std::filesystem::temp_directory_path() / "events-finder-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) home = pattern;
        if (!home.empty()) setenv("ZENITHARA_HOME", home.c_str(), 1);
    }
    {
        QApplication application(argc, argv);
        benchmark::Initialize(&argc, argv);
        auto chart = std::make_unique<MainChart>();
        gChart = chart.get();
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        events::EventsFinderViewController::waitUntilSearchesEnd();
        gChart = nullptr;
    }
    if (!home.empty()) std::filesystem::remove_all(home);
    return 0;
}
