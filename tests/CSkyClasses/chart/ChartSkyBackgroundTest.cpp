// The sky background: daylight follows the Sun's altitude, a total solar eclipse darkens the day,
// the night sky is deep blue in the horizon view and black elsewhere, a camera frame turns the
// daylight off, and daylight dims the magnitude limits under an atmosphere only.
#include "DrawingFixture.h"
#include "TestBridge.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kDeg = M_PI / 180;

using SkyChart = drawing::BackgroundChart;

class SkyBackground : public drawing::ChartDrawing {
protected:
    void SetUp() override
    {
        ChartDrawing::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        sky_ = new SkyChart(sky.database(), "");
        chart.reset(sky_);
        setViewport(kSize, kSize);
        sky_->setLocation(0, 45 * kDeg, 0);
        sky_->setDisplayCoordSystem(kCoordHorizon);
        sky_->setDisplayCenter(kCoordHorizon, 180 * kDeg, 20 * kDeg, 0);
        sky_->setFieldOfView(60 * kDeg);
        sky_->document().showDaylight = true;
    }
    void TearDown() override
    {
        ChartDrawing::TearDown();
        testbridge::SetCameraFrame(0, 0, 0, nullptr);
    }
    // Moves the clock to the morning moment when the Sun stands at the altitude (degrees),
    // by bisection on the rising Sun of 2024 March 20 at longitude 0, latitude 45.
    void putSunAt(double degrees)
    {
        CPlanet* sun = sky.database()->getSun();
        auto altitude = [&](double jd) {
            sky_->setJulianDate(jd);
            sky_->computeSolarSystemObject(sun);
            return sky_->altitude(sun) / kDeg;
        };
        double lo = 2460389.5, hi = 2460390.0;  // local midnight to noon
        ASSERT_LT(altitude(lo), degrees);
        ASSERT_GT(altitude(hi), degrees);
        for (int i = 0; i < 50; i++) {
            const double mid = (lo + hi) / 2;
            (altitude(mid) < degrees ? lo : hi) = mid;
        }
        altitude(lo);
    }
    pgl::Frame draw(const char* name)
    {
        return drawing::DrawPicture(kSize, kSize, name, [&] { sky_->drawSkyBackground(); });
    }
    static constexpr int kSize = 96;
    SkyChart* sky_ = nullptr;
};

TEST_F(SkyBackground, DaylightFollowsTheSunsAltitude)
{
    struct Case {
        double altitude, daylight;
    } cases[] = {{-30, 0}, {-18, 0}, {-6, 0.5}, {0, 0.75}, {6, 1}, {20, 1}};
    for (const Case& c : cases) {
        putSunAt(c.altitude);
        sky_->drawSkyBackground();
        EXPECT_NEAR(sky_->getSunAltitude(), c.altitude, 1e-4) << c.altitude;
        EXPECT_NEAR(sky_->daylight(), c.daylight, 1e-5) << c.altitude;
    }
    // At -6 degrees the daylight colour weighs 0.5 squared against the night blue of a 60-degree
    // field.
    putSunAt(-6);
    sky_->drawSkyBackground();
    const float* s = sky_->skyColor();
    const float* day = sky_->document().daylightSkyRGB;
    EXPECT_NEAR(s[0], 0.25 * day[0], 1e-6);
    EXPECT_NEAR(s[2], 0.75 * 0.1 + 0.25 * day[2], 1e-6);
    // With daylight off the sky stays dark whatever the Sun does.
    sky_->document().showDaylight = 0;
    putSunAt(20);
    sky_->drawSkyBackground();
    EXPECT_EQ(sky_->daylight(), 0);
}

TEST_F(SkyBackground, NightColourByFieldAndPlace)
{
    putSunAt(-30);
    struct Case {
        double fov;
        float blue;
    } cases[] = {{0.5, 0}, {1, 0}, {5, 0.1f * 4 / 9}, {10, 0.1f}, {60, 0.1f}};
    for (const Case& c : cases) {
        sky_->setFieldOfView(c.fov * kDeg);
        sky_->drawSkyBackground();
        EXPECT_EQ(sky_->skyColor()[0], 0) << c.fov;
        EXPECT_NEAR(sky_->skyColor()[2], c.blue, 1e-6) << c.fov;
    }
    const pgl::Frame night = draw("night");
    EXPECT_NEAR(night.pixel(kSize / 2, kSize / 2)[2], 0.1 * 255, 1.5);
    EXPECT_EQ(night.pixel(0, 0)[0], 0);

    // Other display systems, and any other home than the Earth's surface, have a black night.
    sky_->setDisplayCoordSystem(kCoordEquatorial);
    sky_->drawSkyBackground();
    EXPECT_EQ(sky_->skyColor()[2], 0);
    sky_->setDisplayCoordSystem(kCoordHorizon);
    const SkyObjectID moon = sky.bodyID(10);
    sky_->setHomeObjectID(&moon);
    sky_->drawSkyBackground();
    EXPECT_EQ(sky_->skyColor()[2], 0);
}

TEST_F(SkyBackground, TotalEclipseDarkensTheDay)
{
    putSunAt(30);
    const pgl::Frame day = draw("daylight");
    EXPECT_FLOAT_EQ(sky_->daylight(), 1);
    const uint8_t* d = day.pixel(kSize / 2, kSize / 2);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(d[i], sky_->document().daylightSkyRGB[i] * 255, 1.5) << i;

    sky_->setObscuration(0.99);
    const pgl::Frame eclipse = draw("eclipse");
    EXPECT_NEAR(sky_->daylight(), 0.5551, 1e-4);
    const uint8_t* e = eclipse.pixel(kSize / 2, kSize / 2);
    EXPECT_LT(e[0] + e[1] + e[2], (d[0] + d[1] + d[2]) / 2);

    // Short of 0.98 only the first step applies: smoothstep(0.85, 1, 0.97) = 0.896.
    sky_->setObscuration(0.97);
    sky_->drawSkyBackground();
    EXPECT_NEAR(sky_->daylight(), 0.6 + 0.4 * (1 - 0.896), 1e-5);

    // By night an eclipse still lifts the daylight to 0.6.
    putSunAt(-30);
    sky_->setObscuration(0.9);
    sky_->drawSkyBackground();
    EXPECT_FLOAT_EQ(sky_->daylight(), 0.6f);
}

TEST_F(SkyBackground, CameraFrameTurnsTheDaylightOff)
{
    static const unsigned char pixel[4] = {0, 0, 0, 255};
    testbridge::SetCameraFrame(60, 1, 1, pixel);
    putSunAt(30);
    sky_->setDisplayCoordSystem(kCoordEquatorial);
    sky_->drawSkyBackground();
    EXPECT_EQ(sky_->daylight(), 0);
    EXPECT_NEAR(sky_->getSunAltitude(), 30, 1e-4);
}

TEST_F(SkyBackground, DaylightDimsTheLimitsUnderAnAtmosphere)
{
    putSunAt(0);  // daylight 0.75
    sky_->setStarMagLimit(8);
    sky_->setDeepSkyMagLimit(10);
    sky_->setPlanetMagLimit(4);
    sky_->document().horizonStyle = 3;
    sky_->drawSkyBackground();
    EXPECT_NEAR(sky_->document().starMagLimit, 8 * 0.25, 1e-4);
    EXPECT_NEAR(sky_->document().deepSkyMagLimit, 10 * 0.25, 1e-4);
    EXPECT_NEAR(sky_->document().planetMagLimit, 4 * 0.25, 1e-4);

    // A flat ground drawn before the sky hides nothing, so nothing is dimmed.
    sky_->document().horizonStyle = 2;
    sky_->drawSkyBackground();
    EXPECT_NEAR(sky_->document().starMagLimit, 8, 1e-4);
    // The maximum caps the limit in effect.
    sky_->setStarMagLimitMaximum(6.5f);
    sky_->drawSkyBackground();
    EXPECT_FLOAT_EQ(sky_->document().starMagLimit, 6.5f);

    // On the Moon (no atmosphere) the limits are not dimmed.
    sky_->setStarMagLimitMaximum(INFINITY);
    sky_->document().horizonStyle = 3;
    const SkyObjectID moon = sky.bodyID(10);
    sky_->setHomeObjectID(&moon);
    EXPECT_FALSE(sky_->isObserverUnderAtmosphere());
    sky_->drawSkyBackground();
    EXPECT_NEAR(sky_->document().starMagLimit, 8, 1e-4);
}

}  // namespace
