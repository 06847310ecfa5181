// The picture of the day laid on a chart drawn on a headless surface: its edges and its top-left
// quarter fall where ERFA's gnomonic projection (eraTpxes, eraTpsts) of the plate solution puts
// them, with the position angle counted from north through east; the field is 1.5 x its width,
// and a centre below an opaque horizon makes the horizon transparent once.
#include "AppCoreFixture.h"
#include "PictureOnChart.h"
#include "ZenitharaAppDelegate.h"

#include <erfa.h>

#include "Bitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

namespace {

using appfixture::kDegree;

class PictureOnChartTest : public appfixture::ChartViewFixture {
protected:
    pgl::Frame drawFrame()
    {
        view->layoutSubviews();
        view->drawImmediately(true);
        if (!window->surface().makeCurrent()) return {};
        return pgl::ReadFrame(window->surface());
    }
    // Red, with its top-left quarter green so that a turned or mirrored placement shows.
    static gfx::Bitmap markedPicture(int width = 4000, int height = 3000)
    {
        std::vector<uint8_t> rgba(size_t(width) * height * 4, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* pixel = &rgba[(size_t(y) * width + x) * 4];
                pixel[x < width / 2 && y < height / 2 ? 1 : 0] = 255;
                pixel[3] = 255;
            }
        return gfx::Bitmap::fromRGBA(width, height, rgba.data(), gfx::Alpha::Straight);
    }
};

TEST_F(PictureOnChartTest, EdgesFallWhereTheGnomonicProjectionPutsThem)
{
    // Position angles count from north through east; 30 degrees turns the picture's top toward
    // the east, 285 toward the west of north.
    for (const double orientation : {30.0, 285.0}) {
        SCOPED_TRACE(orientation);
        chart()->changeDocument([](ChartDocument& d) { d.horizonStyle = 0; });
        const nlohmann::json record = {{"ra", 83.82}, {"dec", -5.39},    {"w", 4000},
                                       {"h", 3000},   {"pixscale", 1.0}, {"orientation", orientation}};
        const std::optional<tonight::PicturePlacement> p = tonight::PlacementOf(record);
        ASSERT_TRUE(p);
        const tonight::PictureOnChartResult result = tonight::LayPictureOnChart(*controller, markedPicture(), *p);
        ASSERT_TRUE(result.laid);
        EXPECT_FALSE(result.horizonMadeTransparent);
        EXPECT_NEAR(fovDegrees(), 1.6667, 1e-3);
        drawFrame();
        const pgl::Frame frame = drawFrame();
        ASSERT_FALSE(frame.empty());
        const double cx = frame.width / 2.0, cy = frame.height / 2.0;

        // The angle one pixel spans at the centre, and the chart's handedness: seen from inside
        // the sphere, the direction to the right of the centre crossed with the direction above
        // it points away from the viewer (north up puts east on the left).
        double lon0 = 0, lat0 = 0, lonR = 0, latR = 0, lonU = 0, latU = 0;
        ASSERT_TRUE(chart()->mechanics().screenToLonLat(&lon0, &lat0, cx, cy));
        ASSERT_TRUE(chart()->mechanics().screenToLonLat(&lonR, &latR, cx + 10, cy));
        ASSERT_TRUE(chart()->mechanics().screenToLonLat(&lonU, &latU, cx, cy - 10));
        const double perPixel = eraSeps(lon0, lat0, lonR, latR) / 10;
        EXPECT_LT(eraSeps(lon0, lat0, p->ra, p->dec), perPixel) << "centred on the picture";
        double c[3], r[3], u[3], cr[3];
        eraS2c(lon0, lat0, c);
        eraS2c(lonR, latR, r);
        eraS2c(lonU, latU, u);
        eraPxp(c, r, cr);
        EXPECT_LT(eraPdp(cr, u), 0) << "the sky is shown mirrored";

        // Every pixel more than 2 pixels from the picture's projected edges shows the picture when
        // it lies inside, the sky when outside, and the picture's top-left quarter (green) where
        // that quarter lies: the picture's top points to the position angle, its right-hand side
        // 90 degrees further on (west when north is up), in ERFA's tangent plane.
        const double sinPA = std::sin(p->positionAngle), cosPA = std::cos(p->positionAngle);
        int inside = 0, mismatches = 0, quarterMismatches = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                double lon = 0, lat = 0, xi = 0, eta = 0;
                if (!chart()->mechanics().screenToLonLat(&lon, &lat, x + 0.5, y + 0.5)) continue;
                if (eraTpxes(lon, lat, p->ra, p->dec, &xi, &eta) != 0) continue;
                const double up = xi * sinPA + eta * cosPA;
                const double right = -xi * cosPA + eta * sinPA;
                const double edge = std::min({std::abs(std::abs(right) - p->width / 2),
                                              std::abs(std::abs(up) - p->height / 2), std::abs(right), std::abs(up)});
                if (edge < 2 * perPixel) continue;
                const bool expected = std::abs(right) < p->width / 2 && std::abs(up) < p->height / 2;
                const uint8_t* rgba = frame.pixel(x, y);
                const bool red = rgba[0] > 150 && rgba[1] < 90 && rgba[2] < 90;
                const bool green = rgba[1] > 150 && rgba[0] < 90 && rgba[2] < 90;
                inside += expected;
                if ((red || green) != expected) mismatches++;
                if (expected && green != (up > 0 && right < 0)) quarterMismatches++;
            }
        EXPECT_GT(inside, 10000);
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(quarterMismatches, 0);

        // Each corner, placed by ERFA's inverse projection and found on the screen: 3 pixels
        // towards the centre the picture shows, 3 pixels away the sky does.
        for (const auto& [su, sv] : {std::pair{1, 1}, {1, -1}, {-1, 1}, {-1, -1}}) {
            const double right = su * p->width / 2, up = sv * p->height / 2;
            double ra = 0, dec = 0;
            eraTpsts(-right * cosPA + up * sinPA, right * sinPA + up * cosPA, p->ra, p->dec, &ra, &dec);
            double best = 1e9, bx = 0, by = 0;
            for (int y = 0; y < frame.height; ++y)
                for (int x = 0; x < frame.width; ++x) {
                    double lon = 0, lat = 0;
                    if (!chart()->mechanics().screenToLonLat(&lon, &lat, x + 0.5, y + 0.5)) continue;
                    const double separation = eraSeps(lon, lat, ra, dec);
                    if (separation < best) best = separation, bx = x, by = y;
                }
            ASSERT_LT(best, perPixel) << "corner on screen";
            const double dx = cx - bx, dy = cy - by, length = std::hypot(dx, dy);
            const auto shown = [&](double step) {
                const uint8_t* rgba =
                    frame.pixel(int(std::lround(bx + dx / length * step)), int(std::lround(by + dy / length * step)));
                return (rgba[0] > 150 || rgba[1] > 150) && rgba[2] < 90;
            };
            EXPECT_TRUE(shown(3)) << su << sv;
            EXPECT_FALSE(shown(-3)) << su << sv;
        }
        std::string error;
        std::filesystem::create_directories(ZENITHARA_BINARY_DIR "/pictures/tonight");
        const std::string name =
            ZENITHARA_BINARY_DIR "/pictures/tonight/picture-on-chart-" + std::to_string(int(orientation)) + ".png";
        EXPECT_TRUE(app::WriteFramePNG(frame, name, &error)) << error;
    }
}

TEST_F(PictureOnChartTest, BelowAnOpaqueHorizonTheHorizonBecomesTransparentOnce)
{
    const struct {
        double altitude;  // degrees
        int style, styleAfter;
        bool notice;
    } cases[] = {{-40, 2, 1, true}, {-40, 4, 1, true}, {-40, 1, 1, false}, {-40, 0, 0, false}, {40, 4, 4, false}};
    for (const auto& c : cases) {
        chart()->changeDocument([&](ChartDocument& d) { d.horizonStyle = c.style; });
        double ra = 0, dec = 0;
        chart()->mechanics().convertLonLat(kCoordHorizon, kCoordFundamental, &ra, &dec, 1.0, c.altitude * kDegree);
        tonight::PicturePlacement p;
        p.width = 1.111 * kDegree;
        p.height = 0.833 * kDegree;
        p.ra = ra;
        p.dec = dec;
        p.fieldOfViewDegrees = 1.667;
        const tonight::PictureOnChartResult first = tonight::LayPictureOnChart(*controller, markedPicture(400, 300), p);
        EXPECT_TRUE(first.laid);
        EXPECT_EQ(first.horizonMadeTransparent, c.notice) << c.altitude << " " << c.style;
        EXPECT_EQ(chart()->document().horizonStyle, c.styleAfter) << c.style;
        EXPECT_FALSE(tonight::LayPictureOnChart(*controller, markedPicture(400, 300), p).horizonMadeTransparent)
            << "told once";
    }
}

}  // namespace
