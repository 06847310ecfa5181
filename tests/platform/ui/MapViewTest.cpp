// The map view on the offscreen platform: the Web Mercator projection and regions, tile
// addresses, the base map file, vector overlays drawn with their holes, annotations picked by a
// tap, and a long press that goes through the night-vision tint.
#include "MapBaseMap.h"
#include "MapTileCache.h"
#include "MapView.h"

#include "TestApplication.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

namespace {

using uitest::TestApplication;

// Draws the map directly into an image of the widget's size, so the widget need not be shown.
// Pixel (x, y) is view point (x, y), which lets a test pick its pixels with pointForCoordinate.
QImage Picture(ui::MapView& map)
{
    QImage image(map.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    map.render(painter);
    return image;
}

// A map of 400 x 300 points with no base map and a plain water colour.
struct MapFixture : ::testing::Test, uitest::ApplicationFirst {
    // Without a base map there is no land to draw, so a pixel that no overlay covers has exactly
    // the water colour (0, 0, 255).
    MapFixture()
    {
        map.resize(400, 300);
        map.setBaseMap(nullptr);
        map.setBaseMapColors(QColor(0, 0, 255), QColor(0, 255, 0), QColor(0, 0, 0));
        map.setTileCache(std::make_shared<ui::MapTileCache>(QString(), 0));
    }
    ui::MapView map;
};

TEST(MapGeometry, WebMercatorMatchesTheTileGrid)
{
    // Tile numbers of the XYZ grid (floor of world point times 2^z) for published examples of
    // the slippy-map convention: the origin of z 0 is at the north-west corner.
    struct Case {
        // A place and the column x and row y of the tile that holds it at zoom z.
        ui::GeoCoordinate place;
        int z, x, y;
    } cases[] = {
        {{0, 0}, 1, 1, 1},
        {{85, -179.9}, 3, 0, 0},
        {{-85, 179.9}, 3, 7, 7},
        {{51.477, -0.0005}, 10, 511, 340},  // Greenwich
        {{-33.8688, 151.2093}, 12, 3768, 2457},  // Sydney
    };
    // Sydney at zoom 12: (151.2093 + 180) / 360 * 4096 = 3768.4, so column 3768. Greenwich is
    // taken just west of the meridian, at 511.999 of 1024 columns, so rounding instead of taking
    // the floor would give 512. Rows count southwards, which puts latitude 85 in row 0 and -85 in
    // row 7.
    for (const Case& c : cases) {
        const QPointF world = ui::mercator::worldPoint(c.place);
        EXPECT_EQ(int(std::floor(world.x() * (1 << c.z))), c.x) << c.place.latitude;
        EXPECT_EQ(int(std::floor(world.y() * (1 << c.z))), c.y) << c.place.latitude;
        const ui::GeoCoordinate back = ui::mercator::coordinate(world);
        EXPECT_NEAR(back.latitude, c.place.latitude, 1e-9);
        EXPECT_NEAR(back.longitude, c.place.longitude, 1e-9);
    }
    // Longitudes wrap by whole turns: 190 - 360 = -170. -540 could end at either 180 or -180, and
    // the test holds it to -180.
    EXPECT_DOUBLE_EQ(ui::mercator::normalizedLongitude(190), -170);
    EXPECT_DOUBLE_EQ(ui::mercator::normalizedLongitude(-540), -180);
}

TEST_F(MapFixture, RegionAndPointsAgree)
{
    map.setRegion({{48.8566, 2.3522}, {1, 1}});
    const ui::GeoRegion region = map.region();
    EXPECT_NEAR(region.center.latitude, 48.8566, 1e-9);
    EXPECT_NEAR(region.center.longitude, 2.3522, 1e-9);
    // The asked span fits in the view along both sides, and fills one of them.
    EXPECT_GE(region.span.latitudeDelta, 1 - 1e-9);
    EXPECT_GE(region.span.longitudeDelta, 1 - 1e-9);
    // Mercator stretches a degree of latitude at 48.86 by about 1.52 against one of longitude. One
    // degree of latitude therefore fills the 300 points of height, and the 400 points of width
    // then show about 2 degrees of longitude.
    EXPECT_TRUE(std::abs(region.span.latitudeDelta - 1) < 0.01 || std::abs(region.span.longitudeDelta - 1) < 0.01);

    const QPointF centre = map.pointForCoordinate({48.8566, 2.3522});
    EXPECT_NEAR(centre.x(), 200, 1e-6);
    EXPECT_NEAR(centre.y(), 150, 1e-6);
    // View point (0, 0) is the top left corner, so its place must lie north and west of the
    // centre.
    const ui::GeoCoordinate corner = map.coordinateForPoint({0, 0});
    const QPointF back = map.pointForCoordinate(corner);
    EXPECT_NEAR(back.x(), 0, 1e-6);
    EXPECT_NEAR(back.y(), 0, 1e-6);
    EXPECT_GT(corner.latitude, 48.8566);
    EXPECT_LT(corner.longitude, 2.3522);

    // Across the antimeridian a place just east of it is drawn to the right of the centre.
    map.setRegion({{0, 179.5}, {4, 4}});
    // -179.5 is the same meridian as 180.5, one degree east of the centre at 179.5. Taken as a
    // plain number it would land almost a whole world to the left.
    EXPECT_GT(map.pointForCoordinate({0, -179.5}).x(), 200);
    // Reading the point back must give the normalised -179.5, not 180.5.
    EXPECT_NEAR(map.coordinateForPoint(map.pointForCoordinate({0, -179.5})).longitude, -179.5, 1e-9);
}

TEST(MapTileOverlay, AddressesAreTheTemplateWithThreeIntegers)
{
    ui::MapTileOverlay overlay("http://127.0.0.1:8080/tiles/{z}/{x}/{y}.png");
    overlay.setZoomRange(0, 8);
    // Zoom 3 has 2^3 = 8 columns and rows, numbered 0 to 7, so column 5, row 2 has an address
    // while column 8 below has none.
    EXPECT_EQ(overlay.urlForTile(3, 5, 2)->toString(), "http://127.0.0.1:8080/tiles/3/5/2.png");
    EXPECT_FALSE(overlay.urlForTile(3, 8, 0)) << "column outside the grid";
    EXPECT_FALSE(overlay.urlForTile(3, 0, -1)) << "row outside the grid";
    EXPECT_FALSE(overlay.urlForTile(9, 0, 0)) << "zoom outside the layer's range";
    EXPECT_FALSE(ui::MapTileOverlay("").urlForTile(0, 0, 0)) << "no host: nothing is fetched";
    EXPECT_FALSE(ui::MapTileOverlay("file:///etc/{z}/{x}/{y}").urlForTile(0, 0, 0));
    EXPECT_FALSE(ui::MapTileOverlay("/tiles/{z}/{x}/{y}.png").urlForTile(0, 0, 0));
}

TEST(MapBaseMap, ReadsItsFileAndRefusesABrokenOne)
{
    // Builds a file by hand: eight leading bytes, a count of land rings, for each ring a count of
    // points and then the points, and last a count of borders. The explicit length 8 keeps the
    // literal's closing zero out of the data.
    QByteArray bytes("ZNMAP01\n", 8);
    auto u32 = [&](uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    auto i32 = [&](int32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    u32(1);  // one land ring: a square of 10 degrees
    u32(4);
    for (auto [lon, lat] : {std::pair{0, 0}, {10, 0}, {10, 10}, {0, 10}}) {
        // Coordinates are whole numbers of 1/100000 degree, longitude first: 10 degrees is written
        // as 1000000.
        i32(lon * 100000);
        i32(lat * 100000);
    }
    u32(0);  // no borders
    std::string error;
    auto map = ui::MapBaseMap::fromBytes(bytes, &error);
    ASSERT_TRUE(map) << error;
    // The land is held in world points, not degrees, so a place has to be projected before it is
    // looked up.
    EXPECT_TRUE(map->land().contains(ui::mercator::worldPoint({5, 5})));
    EXPECT_FALSE(map->land().contains(ui::mercator::worldPoint({-5, 5})));

    // Five bytes less removes the border count and the last byte of the last latitude.
    EXPECT_FALSE(ui::MapBaseMap::fromBytes(bytes.left(bytes.size() - 5), &error)) << "truncated";
    // The eight leading bytes are kept, so it is the count that gets this file refused: read as
    // little-endian it is 2,147,483,647 rings in a file of 12 bytes.
    QByteArray huge = bytes.left(8);
    huge.append("\xff\xff\xff\x7f", 4);  // a count no file of this size can hold
    EXPECT_FALSE(ui::MapBaseMap::fromBytes(huge, &error));
    EXPECT_FALSE(ui::MapBaseMap::fromBytes(QByteArray("<html>"), &error));

    // The build's world map: Paris is on land, the middle of the Atlantic is not.
    auto world = ui::MapBaseMap::world();
    ASSERT_TRUE(world);
    EXPECT_TRUE(world->land().contains(ui::mercator::worldPoint({48.85, 2.35})));
    EXPECT_FALSE(world->land().contains(ui::mercator::worldPoint({30, -40})));
}

TEST_F(MapFixture, PolygonsAreFilledAroundTheirHolesAndOverlaysWithoutRendererAreNotDrawn)
{
    map.setRegion({{0, 0}, {20, 20}});
    // The outer ring reaches 8 degrees from the centre and the hole 3. The three points tested
    // below are 5.5, 0 and 9.5 degrees east, so they fall in the ring, in the hole and outside,
    // all within the view.
    auto polygon = std::make_shared<ui::MapPolygon>(
        std::vector<ui::GeoCoordinate>{{-8, -8}, {-8, 8}, {8, 8}, {8, -8}},
        std::vector<std::vector<ui::GeoCoordinate>>{{{-3, -3}, {-3, 3}, {3, 3}, {3, -3}}});
    map.addOverlay(polygon);
    map.rendererForOverlay(polygon)->fillColor = QColor(255, 0, 0);
    map.rendererForOverlay(polygon)->lineWidth = 0;
    QImage picture = Picture(map);
    const QPoint inRing = map.pointForCoordinate({0, 5.5}).toPoint();
    const QPoint inHole = map.pointForCoordinate({0, 0}).toPoint();
    const QPoint outside = map.pointForCoordinate({0, 9.5}).toPoint();
    EXPECT_EQ(picture.pixelColor(inRing), QColor(255, 0, 0));
    EXPECT_EQ(picture.pixelColor(inHole), QColor(0, 0, 255));
    EXPECT_EQ(picture.pixelColor(outside), QColor(0, 0, 255));

    struct NoRenderer : ui::MapViewDelegate {
        std::shared_ptr<ui::MapOverlayRenderer> mapView_rendererForOverlay(
            ui::MapView*, const std::shared_ptr<ui::MapOverlay>&) override
        {
            return nullptr;
        }
    } delegate;
    // The polygon is taken out and added again under the new delegate. As the delegate returns
    // null, the map has no renderer for it, and the pixel that was red shows water. The region has
    // not changed, so inRing is still the same place.
    map.removeOverlay(polygon);
    map.setDelegate(&delegate);
    map.addOverlay(polygon);
    EXPECT_FALSE(map.rendererForOverlay(polygon));
    EXPECT_EQ(Picture(map).pixelColor(inRing), QColor(0, 0, 255));
    // The delegate is a local and goes before the fixture's map does, so the map must let go of it
    // here.
    map.setDelegate(nullptr);
}

TEST_F(MapFixture, TapSelectsAnAnnotationAndLongPressGoesThroughTheNightTint)
{
    map.setRegion({{45, 7}, {1, 1}});
    map.setNightVisionTint(QColor::fromRgbF(0.6, 0, 0, 0.6));
    // Shortened to 50 ms so that the press below begins soon.
    map.setLongPressMinimumDuration(0.05);
    map.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
    auto pin = std::make_shared<ui::MapAnnotation>();
    pin->coordinate = {45.1, 7.1};
    pin->title = "Dropped Pin";
    pin->subtitle = "Somewhere";
    map.addAnnotation(pin);

    QSignalSpy selected(&map, &ui::MapView::annotationSelected);
    // Aims 20 points above the annotation's coordinate, at the head of the pin and not at its tip.
    const QPoint head = (map.pointForCoordinate(pin->coordinate) - QPointF(0, 20)).toPoint();
    QTest::mouseClick(&map, Qt::LeftButton, {}, head);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(map.selectedAnnotation(), pin);
    ASSERT_TRUE(map.calloutRect());
    // View y grows downwards, so a bottom edge smaller than head.y() means that the callout stands
    // above the spot clicked.
    EXPECT_LT(map.calloutRect()->bottom(), head.y());
    QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(20, 280));
    EXPECT_FALSE(map.selectedAnnotation()) << "a tap elsewhere closes the callout";

    QSignalSpy pressed(&map, &ui::MapView::longPressBegan);
    const QPoint at(100, 80);
    QTest::mousePress(&map, Qt::LeftButton, {}, at);
    // The button stays down while wait runs the event loop, for up to 5 s, until the signal comes;
    // releasing it earlier could end the press before it counts as long.
    ASSERT_TRUE(pressed.wait(5000));
    QTest::mouseRelease(&map, Qt::LeftButton, {}, at);
    // The signal's first argument carries the pressed place. It must equal the place under the
    // mouse, so the tint may not shift the position on its way to the map.
    const auto coordinate = pressed.at(0).at(0).value<ui::GeoCoordinate>();
    const ui::GeoCoordinate expected = map.coordinateForPoint(at);
    EXPECT_NEAR(coordinate.latitude, expected.latitude, 1e-9);
    EXPECT_NEAR(coordinate.longitude, expected.longitude, 1e-9);
    EXPECT_FALSE(map.selectedAnnotation()) << "a long press is not a tap";

    // A drag pans: the place under the mouse stays under it.
    const ui::GeoCoordinate grabbed = map.coordinateForPoint({200, 150});
    QTest::mousePress(&map, Qt::LeftButton, {}, QPoint(200, 150));
    QTest::mouseMove(&map, QPoint(230, 150));
    QTest::mouseMove(&map, QPoint(260, 170));
    QTest::mouseRelease(&map, Qt::LeftButton, {}, QPoint(260, 170));
    // The drag went from (200, 150) to (260, 170) in two moves, and the grabbed place has to
    // follow by the whole of (60, 20), without losing a first stretch to a drag threshold.
    EXPECT_NEAR(map.pointForCoordinate(grabbed).x(), 260, 1e-6);
    EXPECT_NEAR(map.pointForCoordinate(grabbed).y(), 170, 1e-6);
    // Still the one press from before: the drag did not count as a long press.
    EXPECT_EQ(pressed.count(), 1);
}

TEST(MapTileCache, KeepsItsFolderUnderItsBound)
{
    QTemporaryDir folder;
    ui::MapTileCache cache(folder.path(), 10'000);
    const QByteArray tile(3'000, 'x');
    // Six tiles of 3,000 bytes make 18,000. Three fit under the bound with 9,000 and a fourth
    // would make 12,000, so older tiles have to go.
    for (int i = 0; i < 6; ++i) cache.store(QString("http://127.0.0.1/%1").arg(i), tile);
    // The folder's size and contents are looked at only once the disk work is done.
    cache.waitForDisk();
    EXPECT_LE(cache.diskBytes(), 10'000);
    EXPECT_EQ(cache.readStored("http://127.0.0.1/5"), tile) << "the newest tile stays";
    // An address that was never stored gives empty bytes.
    EXPECT_TRUE(cache.readStored("http://127.0.0.1/elsewhere").isEmpty());
}

}  // namespace
