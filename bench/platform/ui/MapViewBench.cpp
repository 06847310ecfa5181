// Repaint time of the map view while it pans over a tile layer whose 200 tiles are all in the
// memory cache, with the offline base map and a few annotations, at a window's size.
#include "MapBaseMap.h"
#include "MapTileCache.h"
#include "MapView.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>

namespace {

constexpr int kZoom = 5;  // 32 x 32 tiles in the world
constexpr const char* kTemplate = "http://127.0.0.1:9/tiles/{z}/{x}/{y}.png";

void BM_MapRepaintWhilePanning(benchmark::State& state)
{
    auto cache = std::make_shared<ui::MapTileCache>(QString(), 0, 512LL * 1024 * 1024);
    // 20 columns by 10 rows of tiles around the view's path: 200 tiles, every one in memory.
    ui::MapTileOverlay layer(kTemplate);
    for (int x = 6; x < 26; ++x)
        for (int y = 8; y < 18; ++y) {
            QImage tile(256, 256, QImage::Format_ARGB32_Premultiplied);
            tile.fill(QColor::fromHsv((x * 37 + y * 11) % 360, 160, 200, 255));
            cache->insertImage(layer.urlForTile(kZoom, x, y)->toString(), tile);
        }
    ui::MapView map;
    map.resize(1280, 800);
    map.setTileCache(cache);
    map.setZoomLevel(kZoom);
    map.setCenterCoordinate({20, -60});
    auto overlay = std::make_shared<ui::MapTileOverlay>(kTemplate);
    map.addOverlay(overlay);
    map.rendererForOverlay(overlay)->alpha = 0.4;
    for (int i = 0; i < 10; ++i) {
        auto marker = std::make_shared<ui::MapAnnotation>();
        marker->coordinate = {15.0 + i, -70.0 + 2 * i};
        marker->style = ui::MapAnnotation::Style::Marker;
        map.addAnnotation(marker);
    }
    map.setShowsScale(true);
    QImage frame(map.size(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        // 7 degrees of longitude east and back in 1-degree steps: always over cached tiles.
        const double offset = std::abs(step++ % 14 - 7);
        map.setCenterCoordinate({20, -60 + offset});
        QPainter painter(&frame);
        map.render(painter);
    }
    state.counters["base map"] = ui::MapBaseMap::world() ? 1 : 0;
}
BENCHMARK(BM_MapRepaintWhilePanning)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
