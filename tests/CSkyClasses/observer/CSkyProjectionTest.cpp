#include "Calendars.h"
#include "CSkyProjection.h"
#include "SkyMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kJulianDateCSkyProjection = 2460676.4166666665;

class CSkyProjectionTest : public ::testing::Test {
protected:
    CSkyProjectionTest() : chart(kJulianDateCSkyProjection, 0, 0.2, 0.8, 100)
    {
        chart.setViewport(0, 0, 320, 480, 0, 0, 0, 0);
    }

    // A direction at a given angle and bearing from the display centre.
    Vector3 NearCentre(double angle, double bearing) const
    {
        const Vector3 view = {cos(angle), sin(angle) * cos(bearing), sin(angle) * sin(bearing)};
        Vector3 v = view;
        MatrixTransformTransposed(&chart.viewMatrix(), &v);
        return v;
    }

    CSkyProjection chart;
};

TEST_F(CSkyProjectionTest, DefaultsAndScale)
{
    CSkyProjection fresh;
    EXPECT_EQ(fresh.getDisplayProjection(), kProjectionStereographic);
    EXPECT_EQ(fresh.getDisplayCoordSystem(), kCoordHorizon);
    EXPECT_DOUBLE_EQ(fresh.getDisplayCenterLat(), 0.78539816339725);
    EXPECT_DOUBLE_EQ(fresh.getDisplayFOV(), kHalfPi);
    EXPECT_EQ(fresh.getViewportRight(), 1.0f);
    EXPECT_FALSE(fresh.isFlippedHoriz());

    // 320 x 480, stereographic, 90 degrees.
    const double quarter = tan(22.5 * kDegToRad);
    EXPECT_NEAR(chart.getScaleX(), quarter / 160, 1e-9);
    EXPECT_NEAR(chart.getFieldWidth(), kHalfPi, 1e-6);
    EXPECT_NEAR(chart.getFieldHeight(), 4 * atan(1.5 * quarter), 1e-6);
    EXPECT_NEAR(chart.getFieldHeight() * kRadToDeg, 127.4, 0.05);
    EXPECT_EQ(chart.getViewportCenterX(), 160.0f);
    EXPECT_EQ(chart.getViewportCenterY(), 240.0f);

    // Invalid viewports leave the previous one.
    chart.setViewport(0, 0, 0, 100, 1, 2, 3, 4);
    chart.setViewport(0, NAN, 100, 100, 1, 2, 3, 4);
    chart.setViewport(0, 50, 100, 40, 1, 2, 3, 4);
    EXPECT_EQ(chart.getViewportRight(), 320.0f);
    EXPECT_EQ(chart.getViewportExtra0(), 0.0f);
    chart.setViewport(10, 20, 110, 220, 1, 2, 3, 4);
    EXPECT_EQ(chart.getViewportWidth(), 100.0f);
    EXPECT_EQ(chart.getViewportCenterY(), 120.0f);
    EXPECT_EQ(chart.getViewportExtra3(), 4.0f);

    // Orthographic at 180 degrees on a square viewport.
    chart.setViewport(0, 0, 400, 400, 0, 0, 0, 0);
    chart.setProjection(kProjectionOrthographic);
    chart.setFieldOfView(kPi);
    EXPECT_NEAR(chart.getFieldWidth(), kPi, 1e-6);
    EXPECT_NEAR(chart.angleToScreenDistance(kPi / 4), sin(kPi / 4) / chart.getScaleX(), 1e-3);
    EXPECT_NEAR(chart.getFieldDiagonal(), kPi, 1e-12);  // the corner lies outside the disc

    // Field-of-view limits.
    chart.setProjection(kProjectionGnomonic);
    chart.setFieldOfView(200 * kDegToRad);
    EXPECT_DOUBLE_EQ(chart.getDisplayFOV(), 2.094395102392667);
    chart.setFieldOfView(0);
    EXPECT_DOUBLE_EQ(chart.getDisplayFOV(), 4.848136811094136e-6);
    chart.setFieldOfView(NAN);
    EXPECT_DOUBLE_EQ(chart.getDisplayFOV(), 2.094395102392667);
    chart.setProjection(9);
    chart.setProjection(0);
    EXPECT_EQ(chart.getDisplayProjection(), kProjectionGnomonic);
}

TEST_F(CSkyProjectionTest, EveryProjectionRoundTrips)
{
    struct Case {
        int projection;
        double fov;
    };
    const Case cases[] = {{1, 1.0}, {1, 2.0}, {2, 2.5}, {3, 1.5}, {3, 4.0}, {4, 3.0}, {5, 3.0},
                          {6, 5.0}, {7, 6.0}, {8, 1.2}, {8, 2.4}, {8, 4.5}, {4, 1e-4}};
    for (int system : {0, 1, 2, 3, 4, 5})
        for (const Case& c : cases)
            for (int flips = 0; flips < 4; flips++) {
                chart.setProjection(c.projection);
                chart.setFieldOfView(c.fov);
                chart.setFlippedHoriz(flips & 1);
                chart.setFlippedVert(flips & 2);
                chart.setDisplayCenter(system, 1.1, -0.4, 0.3 * flips);

                // The centre lands on the viewport centre with depth 1.
                Vector3 centre;
                chart.getDisplayCenterVector(&centre);
                float x, y, depth;
                ASSERT_TRUE(chart.projectWithDepth(&centre, &x, &y, &depth));
                EXPECT_NEAR(x, 160, 1e-3);
                EXPECT_NEAR(y, 240, 1e-3);
                EXPECT_NEAR(depth, 1, 1e-6);

                // Project and unproject directions across the field.
                for (double fraction : {0.05, 0.3, 0.45})
                    for (double bearing : {0.2, 1.9, 3.5, 5.0}) {
                        const Vector3 v = NearCentre(fraction * chart.getDisplayFOV(), bearing);
                        ASSERT_TRUE(chart.project(&v, &x, &y)) << c.projection << " " << fraction;
                        Vector3 back;
                        ASSERT_TRUE(chart.screenToFundamental(&back, x, y));
                        // Float screen coordinates: a thousandth of a pixel.
                        const double pixel = chart.screenDistanceToAngle(1.0) + 1e-12;
                        ASSERT_LT(AngularSeparation(&v, &back), 2e-3 * pixel + 1e-7)
                            << "projection " << c.projection << " system " << system << " flips " << flips;

                        // Screen distance and angle are inverse to each other.
                        const double r = hypot(x - 160.0, y - 240.0);
                        if (c.projection <= 3 || c.projection == 8) {
                            EXPECT_NEAR(chart.angleToScreenDistance(chart.screenDistanceToAngle(r)), r, 1e-3 * r);
                        }

                        double lon, lat, expectedLon, expectedLat;
                        ASSERT_TRUE(chart.screenToLonLat(&lon, &lat, x, y));
                        chart.convertLonLat(0, system, &expectedLon, &expectedLat, atan2(v.y, v.x), asin(v.z));
                        EXPECT_NEAR(cos(lat) * NormalizeAnglePi(lon - expectedLon), 0.0, 1e-5);
                        EXPECT_NEAR(lat, expectedLat, 1e-5);
                    }
            }
}

TEST_F(CSkyProjectionTest, UnprojectableDirectionsAndPoints)
{
    chart.setDisplayCenter(0, 0.5, 0.2, 0.0);
    Vector3 antipode;
    chart.getDisplayCenterVector(&antipode);
    VectorScale(&antipode, -1);
    float x, y;
    for (int projection : {kProjectionGnomonic, kProjectionStereographic}) {
        chart.setProjection(projection);
        EXPECT_FALSE(chart.project(&antipode, &x, &y));
        EXPECT_TRUE(std::isinf(x) && std::isinf(y));
    }
    chart.setProjection(kProjectionEquirectangular);
    EXPECT_TRUE(chart.project(&antipode, &x, &y));
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));

    // A direction behind the gnomonic plane, up and to the left, goes to -infinity on both axes.
    chart.setProjection(kProjectionGnomonic);
    const Vector3 behind = NearCentre(2.0, kPi / 4);
    EXPECT_FALSE(chart.project(&behind, &x, &y));
    EXPECT_EQ(x, -INFINITY);
    EXPECT_EQ(y, -INFINITY);

    // The orthographic projection writes the far hemisphere but reports it.
    chart.setProjection(kProjectionOrthographic);
    EXPECT_FALSE(chart.project(&behind, &x, &y));
    EXPECT_TRUE(std::isfinite(x));

    // Points outside the orthographic disc or the sinusoidal outline, and the output untouched.
    chart.setFieldOfView(kHalfPi);
    Vector3 out = {7, 7, 7};
    EXPECT_FALSE(chart.screenToFundamental(&out, -5000, 240));
    EXPECT_EQ(out.x, 7);
    chart.setProjection(kProjectionSinusoidal);
    chart.setFieldOfView(kTwoPi);
    EXPECT_FALSE(chart.screenToFundamental(&out, 0, 0));  // corner beyond the outline
    EXPECT_TRUE(chart.screenToFundamental(&out, 160, 240));

    // Central cylindrical: the centre and back.
    chart.setProjection(kProjectionCentralCylindrical);
    Vector3 centre, back;
    chart.getDisplayCenterVector(&centre);
    ASSERT_TRUE(chart.project(&centre, &x, &y));
    EXPECT_NEAR(x, 160, 1e-4);
    ASSERT_TRUE(chart.screenToFundamental(&back, x, y));
    EXPECT_LT(AngularSeparation(&centre, &back), 1e-6);
}

TEST_F(CSkyProjectionTest, OrientationFlipsAndRotation)
{
    // Facing south on the horizon, east is on the left and the zenith up.
    chart.setDisplayCenter(kCoordHorizon, kPi, 0.0, 0.0);
    Vector3 east, up;
    double lon, lat;
    chart.convertLonLat(kCoordHorizon, 0, &lon, &lat, kPi - 0.3, 0.0);  // south-east
    SphericalToCartesian(&east, lon, lat, 1.0);
    chart.convertLonLat(kCoordHorizon, 0, &lon, &lat, kPi, 0.3);
    SphericalToCartesian(&up, lon, lat, 1.0);
    float x, y;
    ASSERT_TRUE(chart.project(&east, &x, &y));
    EXPECT_LT(x, 160);
    EXPECT_NEAR(y, 240, 1e-3);
    ASSERT_TRUE(chart.project(&up, &x, &y));
    EXPECT_LT(y, 240);

    // On the equatorial sky, east (growing right ascension) is on the left as well.
    chart.setDisplayCenter(kCoordFundamental, 1.0, 0.0, 0.0);
    Vector3 v;
    SphericalToCartesian(&v, 1.2, 0.0, 1.0);
    ASSERT_TRUE(chart.project(&v, &x, &y));
    EXPECT_LT(x, 160);
    Vector3 centre;
    chart.getDisplayCenterVector(&centre);
    EXPECT_NEAR(chart.screenNorthAngle(&centre), kHalfPi, 1e-5);

    // Mirroring reflects about the centre; the north angle is measured the same way.
    float fx, fy;
    chart.setFlippedHoriz(true);
    chart.setFlippedVert(true);
    EXPECT_LT(chart.getScaleX(), 0);
    ASSERT_TRUE(chart.project(&v, &fx, &fy));
    EXPECT_NEAR(fx, 320 - x, 1e-3);
    EXPECT_NEAR(fy, 480 - y, 1e-3);
    EXPECT_NEAR(chart.screenNorthAngle(&centre), kHalfPi, 1e-5);
    chart.setFlippedHoriz(false);
    chart.setFlippedVert(false);

    // A quarter turn of the display carries the left side to the bottom.
    chart.setDisplayRotation(kHalfPi);
    ASSERT_TRUE(chart.project(&v, &fx, &fy));
    EXPECT_NEAR(fx, 160, 1e-3);
    EXPECT_NEAR(fy - 240, 160 - x, 1e-3);
    EXPECT_DOUBLE_EQ(chart.getDisplayRotation(), kHalfPi);

    // Changing the display system keeps the centre direction and the rotation.
    Vector3 before, after;
    chart.getDisplayCenterVector(&before);
    for (int code : {2, 4, 5, 3, 1, 0}) {
        chart.setDisplayCoordSystem(code);
        chart.getDisplayCenterVector(&after);
        EXPECT_LT(AngularSeparation(&before, &after), 1e-11) << code;
    }
    chart.setDisplayCoordSystem(6);
    EXPECT_EQ(chart.getDisplayCoordSystem(), 0);
    EXPECT_DOUBLE_EQ(chart.getDisplayRotation(), kHalfPi);

    // Centring on a direction; invalid centres are ignored.
    SphericalToCartesian(&v, 2.5, -0.7, 1.0);
    chart.setDisplayCoordSystem(kCoordGalactic);
    chart.setDisplayCenterVector(&v);
    EXPECT_LT(chart.angleFromCenter(&v), 1e-11);
    const Vector3 zero = {0, 0, 0};
    chart.setDisplayCenterVector(&zero);
    chart.setDisplayCenter(6, 0, 0, 0);
    chart.setDisplayCenter(kCoordHorizon, NAN, 0, 0);
    EXPECT_EQ(chart.getDisplayCoordSystem(), kCoordGalactic);
    EXPECT_LT(chart.angleFromCenter(&v), 1e-11);
}

TEST_F(CSkyProjectionTest, HorizonViewFollowsTheTime)
{
    chart.setDisplayCenter(kCoordHorizon, 1.0, 0.5, 0.0);
    Vector3 before, after;
    chart.getDisplayCenterVector(&before);
    chart.setJulianDate(kJulianDateCSkyProjection + 0.1);
    chart.getDisplayCenterVector(&after);
    EXPECT_GT(AngularSeparation(&before, &after), 0.1);  // the sky turned under the view
    Vector3 h;
    chart.fundamentalToHorizon(&after, &h);
    double az, alt, r;
    CartesianToSpherical(&h, &az, &alt, &r);
    EXPECT_NEAR(az, 1.0, 1e-12);
    EXPECT_NEAR(alt, 0.5, 1e-12);
}

TEST_F(CSkyProjectionTest, ScreenRadiusAndPositionAngle)
{
    chart.setDisplayCenter(kCoordFundamental, 0.0, 0.0, 0.0);
    const Vector3 centre = {1, 0, 0};
    EXPECT_NEAR(chart.screenRadius(&centre, 0.01), -chart.angleToScreenDistance(-0.01), 1e-3);
    const Vector3 off = NearCentre(0.3, 0.0);
    EXPECT_NEAR(chart.screenRadius(&off, 0.01), chart.angleToScreenDistance(0.3) - chart.angleToScreenDistance(0.29),
                1e-3);
    chart.setProjection(kProjectionGnomonic);
    const Vector3 behind = {-1, 0, 0};
    EXPECT_TRUE(std::isinf(chart.screenRadius(&behind, 0.01)));
    EXPECT_EQ(chart.angleToScreenDistance(0.0), 0.0f);

    // A point due north has position angle 0, drawn as 2 pi.
    Vector3 a = {1, 0, 0}, b = {cos(0.1), 0, sin(0.1)};
    double lon = 9, lat = 9;
    EXPECT_NEAR(chart.screenPositionAngle(&a, &b, &lon, &lat), kTwoPi, 1e-12);
    EXPECT_EQ(lon, 9);  // nothing written in the fundamental system
    chart.setDisplayCenter(kCoordHorizon, 0.0, 0.0, 0.0);
    a = {0.6, 0.8, 0};
    chart.screenPositionAngle(&a, &b, &lon, &lat);
    EXPECT_NEAR(lon, Atan2Positive(-0.8, 0.6), 1e-12);
}

TEST_F(CSkyProjectionTest, ClippingAndViewportTests)
{
    float x1 = -10, y1 = 50, x2 = 330, y2 = 50;
    ASSERT_TRUE(chart.clipLineToViewport(&x1, &y1, &x2, &y2));
    EXPECT_FLOAT_EQ(x1, 0);
    EXPECT_FLOAT_EQ(y1, 50);
    EXPECT_FLOAT_EQ(x2, 320);
    EXPECT_FLOAT_EQ(y2, 50);

    struct Segment {
        float x1, y1, x2, y2;
        bool visible;
    };
    const Segment segments[] = {
        {10, -30, 300, -5, false},  // wholly above
        {-50, 100, 100, -50, true},  // cuts the top-left corner region
        {-50, 10, 10, -50, false},  // passes outside the corner
        {100, 100, 200, 200, true},  // wholly inside
        {-INFINITY, 10, 100, 100, false},  // unprojectable end
        {160, -100, 160, 600, true},  // crosses top and bottom
    };
    for (const Segment& s : segments) {
        float a = s.x1, b = s.y1, c = s.x2, d = s.y2;
        EXPECT_EQ(chart.clipLineToViewport(&a, &b, &c, &d), s.visible) << s.x1 << " " << s.y1;
        if (s.visible) {
            EXPECT_TRUE(chart.isOnScreenWithMargin(a, b, 0.01) && chart.isOnScreenWithMargin(c, d, 0.01));
        }
    }

    EXPECT_TRUE(chart.isOnScreen(0, 0));
    EXPECT_FALSE(chart.isOnScreen(320, 10));
    EXPECT_TRUE(chart.isOnScreenWithMargin(325, 10, 10));

    // Triangles: around the whole viewport, beside it, and across it with no corner inside.
    const ScreenPoint big[] = {{-1000, -1000}, {2000, -1000}, {-1000, 2000}};
    const ScreenPoint beside[] = {{400, 0}, {500, 0}, {450, 100}};
    const ScreenPoint across[] = {{-100, 200}, {500, 210}, {-100, 220}};
    const ScreenPoint nearCorner[] = {{-100, 10}, {10, -100}, {-100, -100}};  // hypotenuse misses
    EXPECT_TRUE(chart.triangleTouchesViewport(&big[0], &big[1], &big[2]));
    EXPECT_FALSE(chart.triangleTouchesViewport(&beside[0], &beside[1], &beside[2]));
    EXPECT_TRUE(chart.triangleTouchesViewport(&across[0], &across[1], &across[2]));
    EXPECT_FALSE(chart.triangleTouchesViewport(&nearCorner[0], &nearCorner[1], &nearCorner[2]));
    const ScreenPoint infinite[] = {{-INFINITY, 10}, {100, 100}, {50, 50}};
    EXPECT_TRUE(chart.triangleTouchesViewport(&infinite[0], &infinite[1], &infinite[2]));

    const ScreenPoint quad[] = {{-100, -100}, {500, -100}, {500, 600}, {-100, 600}};
    EXPECT_TRUE(chart.screenQuadTouchesViewport(&quad[0], &quad[1], &quad[2], &quad[3]));
    EXPECT_TRUE(PointInTriangle(&beside[2], &beside[0], &beside[1], &beside[2]));
    const ScreenPoint outside = {0, 0};
    EXPECT_FALSE(PointInTriangle(&outside, &beside[0], &beside[1], &beside[2]));
}

TEST_F(CSkyProjectionTest, SphericalQuadrilaterals)
{
    chart.setDisplayCenter(kCoordFundamental, 0.0, 0.0, 0.0);
    chart.setFieldOfView(0.2);
    // A huge quadrilateral around the centre with every corner far off the screen.
    const Vector3 corners[] = {NearCentre(1.2, 0.5), NearCentre(1.2, 2.1), NearCentre(1.2, 3.6), NearCentre(1.2, 5.2)};
    Vector3 centre;
    chart.getDisplayCenterVector(&centre);
    EXPECT_TRUE(PointInSphericalQuad(&centre, &corners[0], &corners[1], &corners[2], &corners[3]));
    EXPECT_TRUE(chart.quadTouchesViewport(&corners[0], &corners[1], &corners[2], &corners[3]));

    // A small one on the far side of the sky does not.
    Vector3 far[4];
    for (int i = 0; i < 4; i++) {
        far[i] = NearCentre(2.5, 1.0 + 0.05 * i);
    }
    EXPECT_FALSE(chart.quadTouchesViewport(&far[0], &far[1], &far[2], &far[3]));

    // A small one at the centre touches through its projected corners.
    const Vector3 small[] = {NearCentre(0.01, 0.5), NearCentre(0.01, 2.1), NearCentre(0.01, 3.6),
                             NearCentre(0.01, 5.2)};
    EXPECT_TRUE(chart.quadTouchesViewport(&small[0], &small[1], &small[2], &small[3]));
}

}  // namespace
