// The two HTTP stacks a map could fetch its tiles with, side by side: the URL session (libcurl on
// its own thread, replies posted to the main run loop, which runs inside Qt's event loop) and
// Qt's network access manager (on the Qt thread). Each round asks a loopback tile service for the
// 256 tiles of zoom 4 at once and waits on Qt's event loop until every reply has come. The URL
// session runs with no bound on connections to a host (perHost:0) and with the map's six; Qt's
// manager opens six a host of its own accord. Unbounded, 256 connections at once overflow the
// service's listen queue: tiles wait for the connection to be tried again, seconds later, or fail.
// Counters: the process's resident memory before the stack's first request, after its first round
// and after the last (kB). Run one stack per process (--benchmark_filter) so that neither pays for
// the other's first use. The CPU column is the Qt thread's time.
#include "RunLoop.h"
#include "RunLoopDriver.h"
#include "TestApplication.h"
#include "TileServer.h"
#include "URLSession.h"

#include <benchmark/benchmark.h>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kZoom = 4;
constexpr int kTiles = 1 << (2 * kZoom);

long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

std::string TileUrl(const tiletest::TileServer& server, int index)
{
    const int x = index % (1 << kZoom), y = index / (1 << kZoom);
    return server.url("/tiles/" + std::to_string(kZoom) + "/" + std::to_string(x) + "/" + std::to_string(y) + ".png");
}

void Report(benchmark::State& state, long before, long afterFirst, int64_t bytes)
{
    state.counters["rss_before_kB"] = double(before);
    state.counters["rss_first_round_kB"] = double(afterFirst);
    state.counters["rss_end_kB"] = double(ResidentKilobytes());
    state.counters["tiles/s"] = benchmark::Counter(double(state.iterations() * kTiles), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(bytes);
}

void BM_TilesThroughURLSession(benchmark::State& state)
{
    uitest::TestApplication();
    tiletest::TileServer server(ZENITHARA_TILE_PYRAMID);
    ui::RunLoopDriver driver(fnd::RunLoop::main());
    const long before = ResidentKilobytes();
    long afterFirst = 0;
    int64_t bytes = 0;
    net::URLSession::Configuration configuration;
    configuration.maxConnectionsPerHost = state.range(0);
    net::URLSession session(configuration);
    for (auto _ : state) {
        int left = kTiles;
        QEventLoop loop;
        for (int i = 0; i < kTiles; ++i) {
            net::HTTPRequest request("GET", TileUrl(server, i));
            request.maxResponseBytes = 2 << 20;
            session.dataTask(std::move(request), [&](const net::HTTPResponse& response, const fnd::Error* error) {
                if (error || response.statusCode != 200) state.SkipWithError("a tile failed");
                bytes += int64_t(response.body.size());
                if (--left == 0) loop.quit();
            });
        }
        loop.exec();
        if (!afterFirst) afterFirst = ResidentKilobytes();
    }
    Report(state, before, afterFirst, bytes);
}
BENCHMARK(BM_TilesThroughURLSession)->ArgName("perHost")->Arg(0)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TilesThroughQNetworkAccessManager(benchmark::State& state)
{
    uitest::TestApplication();
    tiletest::TileServer server(ZENITHARA_TILE_PYRAMID);
    const long before = ResidentKilobytes();
    long afterFirst = 0;
    int64_t bytes = 0;
    QNetworkAccessManager network;
    for (auto _ : state) {
        int left = kTiles;
        QEventLoop loop;
        for (int i = 0; i < kTiles; ++i) {
            QNetworkRequest request(QUrl(QString::fromStdString(TileUrl(server, i))));
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
            QNetworkReply* reply = network.get(request);
            QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
                reply->deleteLater();
                if (reply->error() != QNetworkReply::NoError) state.SkipWithError("a tile failed");
                bytes += reply->readAll().size();
                if (--left == 0) loop.quit();
            });
        }
        loop.exec();
        if (!afterFirst) afterFirst = ResidentKilobytes();
    }
    Report(state, before, afterFirst, bytes);
}
BENCHMARK(BM_TilesThroughQNetworkAccessManager)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
