// The map's tile layers against a loopback tile service serving a pyramid that gdal2tiles.py cut
// from a synthetic world raster of 8 x 8 coloured cells: tiles land at their Web Mercator place
// to the pixel, a layer's alpha blends it over what lies below, tiles are kept in the cache's
// folder, and replies that are not images (an HTML page, a truncated PNG) are neither drawn nor
// cached.
#include "MapTileCache.h"
#include "MapView.h"
#include "PeakMemory.h"
#include "RunLoop.h"
#include "RunLoopDriver.h"
#include "TestApplication.h"
#include "TileServer.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace {

using tiletest::TileServer;

constexpr QRgb kWater = qRgb(0, 0, 255);

class MapTiles : public ::testing::Test, public uitest::ApplicationFirst {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        cache = std::make_shared<ui::MapTileCache>(folder.path() + "/MapTiles", 50'000'000);
        map.resize(1024, 1024);
        map.setBaseMap(nullptr);
        map.setBaseMapColors(QColor(kWater), QColor(0, 255, 0), QColor(0, 0, 0));
        map.setTileCache(cache);
        map.setZoomLevel(2);
        map.setCenterCoordinate({0, 0});
    }
    std::shared_ptr<ui::MapTileOverlay> addLayer(const std::string& path, double alpha)
    {
        auto layer = std::make_shared<ui::MapTileOverlay>(QString::fromStdString(server.url(path)));
        map.addOverlay(layer);
        map.rendererForOverlay(layer)->alpha = alpha;
        return layer;
    }
    // Draws until every tile asked for has come or been refused.
    QImage settle()
    {
        QImage picture = draw();
        for (int i = 0; i < 500 && map.pendingTileCount() > 0; ++i) QTest::qWait(10);
        EXPECT_EQ(map.pendingTileCount(), 0);
        return draw();
    }
    QImage draw()
    {
        QImage image(map.size(), QImage::Format_RGB32);
        QPainter painter(&image);
        map.render(painter);
        return image;
    }

    // The replies come on the main run loop, which runs inside Qt's event loop as in the program.
    ui::RunLoopDriver driver{fnd::RunLoop::main()};
    TileServer server{ZENITHARA_TILE_PYRAMID};
    QTemporaryDir folder;
    std::shared_ptr<ui::MapTileCache> cache;
    ui::MapView map;
};

TEST_F(MapTiles, TilePixelsLandAtTheirWebMercatorPlace)
{
    addLayer("/tiles/{z}/{x}/{y}.png", 1);
    const QImage picture = settle();
    EXPECT_EQ(server.requests, 16) << "the 16 tiles of zoom 2 fill the view of the whole world";
    // At zoom 2 the world is 1024 points wide, as the view is: a cell boundary at world x = k / 8
    // falls on view x = 128 k.
    for (int k = 1; k <= 7; ++k) {
        const int edge = 128 * k;
        for (auto [x, y] :
             {std::pair{edge - 1, 300}, std::pair{edge, 300}, std::pair{300, edge - 1}, std::pair{300, edge}}) {
            const ui::GeoCoordinate place = map.coordinateForPoint(QPointF(x + 0.5, y + 0.5));
            const QPointF world = ui::mercator::worldPoint(place);
            int red, green, blue;
            tiletest::PyramidCellColour(world.x(), world.y(), red, green, blue);
            EXPECT_EQ(picture.pixel(x, y), qRgb(red, green, blue)) << x << "," << y;
        }
    }
    // A known place: Sydney lies in column 7, row 4 of the 8 x 8 world.
    const QPoint sydney = map.pointForCoordinate({-33.8688, 151.2093}).toPoint();
    EXPECT_EQ(picture.pixel(sydney), qRgb(32 * 7 + 16, 32 * 4 + 16, 128));

    // The tiles are in the cache's folder: a new map shows them without asking the server.
    cache->waitForDisk();
    EXPECT_EQ(QDir(folder.path() + "/MapTiles").entryList(QDir::Files).size(), 16);
    cache->clearMemory();
    ui::MapView again;
    again.resize(1024, 1024);
    again.setBaseMap(nullptr);
    again.setTileCache(cache);
    again.setZoomLevel(2);
    again.addOverlay(
        std::make_shared<ui::MapTileOverlay>(QString::fromStdString(server.url("/tiles/{z}/{x}/{y}.png"))));
    QImage first(again.size(), QImage::Format_RGB32);
    {
        QPainter painter(&first);
        again.render(painter);
    }
    for (int i = 0; i < 500 && again.pendingTileCount() > 0; ++i) QTest::qWait(10);
    EXPECT_EQ(server.requests, 16);
}

TEST_F(MapTiles, ALayersAlphaBlendsItOverTheBaseMap)
{
    addLayer("/tiles/{z}/{x}/{y}.png", 0.4);
    const QImage picture = settle();
    const QPoint at(300, 300);
    const QPointF world = ui::mercator::worldPoint(map.coordinateForPoint(QPointF(at) + QPointF(0.5, 0.5)));
    int red, green, blue;
    tiletest::PyramidCellColour(world.x(), world.y(), red, green, blue);
    const QRgb shown = picture.pixel(at);
    EXPECT_NEAR(qRed(shown), 0.4 * red, 1.5);
    EXPECT_NEAR(qGreen(shown), 0.4 * green, 1.5);
    EXPECT_NEAR(qBlue(shown), 0.4 * blue + 0.6 * 255, 1.5);
}

TEST_F(MapTiles, RepliesThatAreNotImagesAreNeitherDrawnNorCached)
{
    for (const char* path : {"/html/{z}/{x}/{y}.png", "/truncated/{z}/{x}/{y}.png"}) {
        auto layer = addLayer(path, 1);
        const QImage picture = settle();
        EXPECT_EQ(map.failedTileCount() % 16, 0);
        EXPECT_GE(map.failedTileCount(), 16) << path;
        EXPECT_EQ(picture.pixel(300, 300), kWater) << path;
        cache->waitForDisk();
        EXPECT_TRUE(QDir(folder.path() + "/MapTiles").entryList(QDir::Files).isEmpty()) << path;
        EXPECT_TRUE(cache->image(QString::fromStdString(server.url(path)).replace("{z}/{x}/{y}", "2/1/1")).isNull());
        // A refused tile is not asked for again while its layer stays.
        const int asked = server.requests;
        settle();
        EXPECT_EQ(server.requests, asked) << path;
        map.removeOverlay(layer);
    }
    // No host: no layer is fetched at all.
    const int asked = server.requests;
    map.addOverlay(std::make_shared<ui::MapTileOverlay>(QString()));
    settle();
    EXPECT_EQ(server.requests, asked);
}

TEST_F(MapTiles, RepliesOverTheBoundOrWithAnErrorStatusAreRefusedWithTheReason)
{
    QStringList reasons;
    QObject::connect(&map, &ui::MapView::tileFailed, [&](const QUrl&, const QString& reason) { reasons << reason; });
    const struct {
        const char* path;
        qint64 bound;
        const char* reason;
    } cases[] = {{"/tiles/{z}/{x}/{y}.png", 100, "reply too large"},
                 {"/missing/{z}/{x}/{y}.png", 2 << 20, "HTTP status 404"}};
    for (const auto& c : cases) {
        reasons.clear();
        map.setMaximumTileReplyBytes(c.bound);
        auto layer = addLayer(c.path, 1);
        const QImage picture = settle();
        EXPECT_EQ(reasons.size(), 16) << c.path;
        EXPECT_EQ(reasons.filter(c.reason).size(), reasons.size())
            << c.path << ": " << reasons.join(", ").toStdString();
        EXPECT_EQ(picture.pixel(300, 300), kWater) << c.path;
        map.removeOverlay(layer);
    }
    cache->waitForDisk();
    EXPECT_TRUE(QDir(folder.path() + "/MapTiles").entryList(QDir::Files).isEmpty());
}

TEST_F(MapTiles, TilesDeclaringMoreThanATileAreRefusedUndecoded)
{
    // A JPEG of 8 x 8 pixels whose header declares 8,000 x 8,000: decoded before its size was
    // checked, every such tile took 256 MB and seconds of the window's time.
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && small.save(&buffer, "JPEG"));
    const qsizetype frame = jpeg.indexOf("\xff\xc0");
    ASSERT_GT(frame, 0);
    for (int at : {5, 7}) {  // height, then width, big-endian
        jpeg[frame + at] = char(8000 >> 8);
        jpeg[frame + at + 1] = char(8000 & 0xff);
    }
    server.setGivenTile(jpeg.toStdString());
    addLayer("/given/{z}/{x}/{y}.png", 1);
    memtest::ResetPeakResident();
    const double before = memtest::CurrentResidentMB();
    QElapsedTimer clock;
    clock.start();
    const QImage picture = settle();
    std::printf("%lld-byte tiles declaring 8000 x 8000: %d refused in %lld ms, peak memory +%.0f MB\n",
                static_cast<long long>(jpeg.size()), map.failedTileCount(), static_cast<long long>(clock.elapsed()),
                memtest::PeakResidentMB() - before);
    EXPECT_GE(map.failedTileCount(), 16);
    EXPECT_EQ(picture.pixel(300, 300), kWater);
    EXPECT_LT(memtest::PeakResidentMB() - before, 100);
}

}  // namespace
