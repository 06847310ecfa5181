// The desktop widget's start, on Qt's offscreen platform, with a suite of 31 full days:
//   BM_HostStartToPicture: zenithara-widget started with --render until it ended with its PNG
//     written: the program's start, the suite read and decoded, the timeline, one large entry
//     drawn (goal: under 300 ms).
//   BM_WindowToFirstPaint: a large widget window created and shown until its first paint ended
//     (goal: under 300 ms).
//   BM_RedrawAfterWrite: the suite replaced as the application writes it until a shown window
//     has read it again and painted (goal: within a second).
#include "WidgetWindow.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

// A suite as the application writes it: 31 days from today, each with its tonight entry and three
// events.
nlohmann::json Document(int moonRiseMinute = 2)
{
    nlohmann::json dates = nlohmann::json::array();
    const QDate today = QDate::currentDate();
    for (int i = 0; i < 31; ++i) {
        dates.push_back(
            {{"date", today.addDays(i).toString(QStringLiteral("yyyy-MM-dd")).toStdString()},
             {"sun", {{"riseTime", "08:40"}, {"setTime", "16:54"}}},
             {"moon",
              {{"riseTime", "18:" + std::to_string(10 + moonRiseMinute % 50)},
               {"setTime", "09:15"},
               {"illumination", "Waxing Crescent"}}},
             {"tonight", {{"title", "Geminids peak"}, {"body", "Up to 120 meteors an hour after midnight."}}},
             {"upcomingEvents",
              {{{"title", "Moon at perigee"}, {"formattedTime", "03:12"}},
               {{"title", "Mercury at greatest elongation"}, {"formattedTime", "14:00"}},
               {{"title", "Io's shadow transit begins"}, {"formattedTime", "22:47"}}}}});
    }
    return {{"dates", dates}};
}

// Replaces the suite's file with a new one renamed over it.
void Write(const std::string& file, const nlohmann::json& document)
{
    QSaveFile out(QString::fromStdString(file));
    out.open(QIODevice::WriteOnly);
    out.write(nlohmann::json{{"WidgetData", document.dump(2)}}.dump().c_str());
    out.commit();
}

std::string Suite()
{
    static const std::string path = [] {
        const std::string file = QDir(Folder().path()).filePath(QStringLiteral("suite.json")).toStdString();
        Write(file, Document());
        return file;
    }();
    return path;
}

void BM_HostStartToPicture(benchmark::State& state)
{
    const QString picture = QDir(Folder().path()).filePath(QStringLiteral("large.png"));
    for (auto _ : state) {
        QProcess program;
        program.start(QStringLiteral(ZENITHARA_WIDGET_PROGRAM),
                      {"--family", "large", "--render", picture, "--suite", QString::fromStdString(Suite())});
        if (!program.waitForFinished(30000) || program.exitCode() != 0) {
            state.SkipWithError("zenithara-widget did not draw its picture");
            return;
        }
    }
}
BENCHMARK(BM_HostStartToPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// A large window of the suite, shown; false (the state told) when it never painted.
bool ShowAndPaint(benchmark::State& state, widget::WidgetWindow& window)
{
    window.show();
    if (QTest::qWaitFor([&window] { return window.paintCount() > 0; }, 10000)) return true;
    state.SkipWithError("the window never painted");
    return false;
}

widget::Provider SuiteProvider(const std::string& suite)
{
    return widget::Provider([suite] { return widget::WidgetStorage(suite); });
}

void BM_WindowToFirstPaint(benchmark::State& state)
{
    const std::string suite = Suite();
    for (auto _ : state) {
        widget::WidgetWindow window(widget::WidgetFamily::large, SuiteProvider(suite), suite);
        if (!ShowAndPaint(state, window)) return;
    }
}
BENCHMARK(BM_WindowToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_RedrawAfterWrite(benchmark::State& state)
{
    const std::string suite = Suite();
    widget::WidgetWindow window(widget::WidgetFamily::large, SuiteProvider(suite), suite);
    if (!ShowAndPaint(state, window)) return;
    int minute = 0;
    for (auto _ : state) {
        const int reloads = window.reloadCount(), paints = window.paintCount();
        Write(suite, Document(++minute));
        if (!QTest::qWaitFor([&] { return window.reloadCount() > reloads && window.paintCount() > paints; }, 10000)) {
            state.SkipWithError("the window did not redraw");
            return;
        }
    }
}
BENCHMARK(BM_RedrawAfterWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
