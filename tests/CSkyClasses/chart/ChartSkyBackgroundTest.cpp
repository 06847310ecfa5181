// The sky background: daylight follows the Sun's altitude, a total solar eclipse darkens the day,
// the night sky is deep blue in the horizon view and black elsewhere, a camera frame turns the
// daylight off, and daylight dims the magnitude limits under an atmosphere only.
#include "DefaultSky.h"
#include "DrawingFixture.h"
#include "TestBridge.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

using defaultsky::kDeg;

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
        sky_->changeDocument([&](ChartDocument& d) { d.showDaylight = true; });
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
            sky_->editableMechanics().computeSolarSystemObject(sun);
            return sky_->editableMechanics().altitude(sun) / kDeg;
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
    sky_->changeDocument([&](ChartDocument& d) { d.showDaylight = 0; });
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
    sky_->editableMechanics().setHomeObjectID(&moon);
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
    sky_->changeDocument([&](ChartDocument& d) { d.horizonStyle = 3; });
    sky_->drawSkyBackground();
    EXPECT_NEAR(sky_->document().starMagLimit, 8 * 0.25, 1e-4);
    EXPECT_NEAR(sky_->document().deepSkyMagLimit, 10 * 0.25, 1e-4);
    EXPECT_NEAR(sky_->document().planetMagLimit, 4 * 0.25, 1e-4);

    // A flat ground drawn before the sky hides nothing, so nothing is dimmed.
    sky_->changeDocument([&](ChartDocument& d) { d.horizonStyle = 2; });
    sky_->drawSkyBackground();
    EXPECT_NEAR(sky_->document().starMagLimit, 8, 1e-4);
    // The maximum caps the limit in effect.
    sky_->setStarMagLimitMaximum(6.5f);
    sky_->drawSkyBackground();
    EXPECT_FLOAT_EQ(sky_->document().starMagLimit, 6.5f);

    // On the Moon (no atmosphere) the limits are not dimmed.
    sky_->setStarMagLimitMaximum(INFINITY);
    sky_->changeDocument([&](ChartDocument& d) { d.horizonStyle = 3; });
    const SkyObjectID moon = sky.bodyID(10);
    sky_->editableMechanics().setHomeObjectID(&moon);
    EXPECT_FALSE(sky_->isObserverUnderAtmosphere());
    sky_->drawSkyBackground();
    EXPECT_NEAR(sky_->document().starMagLimit, 8, 1e-4);
}

// The background is cleared rather than shaded, and must come out as the flat fill it replaces,
// byte for byte: at the colours where rounding is closest (halfway between two levels, on either
// side of a half float's rounding point, the horizon view's night blue of 0.1) and at random
// ones; over the whole picture and over a viewport inset from it. A viewport off whole pixels, or
// a scissor test already on, is filled as before.
TEST_F(SkyBackground, ClearedBackgroundHasTheFillsPixels)
{
    std::vector<float> levels = {0, 1, 0.1f, 0.5f, 0.4998779f, 0.4998780f, 0.9978027f, 0.9978028f};
    for (int k = 0; k < 255; k += 7) {
        levels.push_back((k + 0.5f) / 255);
        levels.push_back(std::nextafter((k + 0.5f) / 255, 1.0f));
        levels.push_back(std::nextafter((k + 0.5f) / 255, 0.0f));
    }
    std::mt19937 random(65);
    std::uniform_real_distribution<float> uniform(0, 1);
    for (int i = 0; i < 40; i++) levels.push_back(uniform(random));

    constexpr int kWidth = 20, kHeight = 12;
    sky_->setDrawHook(&drawing::DrawLog::Record, &log);
    drawing::Offscreen target(kWidth, kHeight);
    ASSERT_TRUE(target.complete());
    struct Viewport {
        float left, top;
        bool cleared;
        bool scissor;
    } viewports[] = {{0, 0, true, false}, {6, 4, true, false}, {6.5f, 4, false, false}, {0, 0, false, true}};
    for (const Viewport& v : viewports) {
        setViewport(kWidth, kHeight);
        sky_->setViewport(v.left, v.top, kWidth, kHeight, 0, 0, 0, 0);
        if (v.scissor) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 0, kWidth, kHeight);
        }
        for (size_t i = 0; i < levels.size(); i++) {
            const float r = levels[i], g = levels[(i + 1) % levels.size()], b = levels[(i + 2) % levels.size()];
            glClearColor(0.2f, 0.4f, 0.6f, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            sky_->setColor(r, g, b, 1);
            sky_->fillRect(true, v.left, v.top, kWidth, kHeight);
            const pgl::Frame filled = target.read();

            glClear(GL_COLOR_BUFFER_BIT);
            sky_->setSkyColor(r, g, b);
            log.draws.clear();
            sky_->fillSkyBackground();
            const pgl::Frame cleared = target.read();
            ASSERT_EQ(filled.rgba.size(), cleared.rgba.size());
            EXPECT_EQ(std::memcmp(filled.rgba.data(), cleared.rgba.data(), filled.rgba.size()), 0)
                << "colour " << r << " " << g << " " << b << " viewport " << v.left << "," << v.top << ": filled "
                << int(filled.pixel(kWidth - 1, 0)[0]) << " " << int(filled.pixel(kWidth - 1, 0)[1]) << " "
                << int(filled.pixel(kWidth - 1, 0)[2]) << ", cleared " << int(cleared.pixel(kWidth - 1, 0)[0]) << " "
                << int(cleared.pixel(kWidth - 1, 0)[1]) << " " << int(cleared.pixel(kWidth - 1, 0)[2]);
            EXPECT_EQ(log.draws.empty(), v.cleared) << v.left;
        }
        glDisable(GL_SCISSOR_TEST);
    }
    // The clear colour is left as it was.
    GLfloat clearColor[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    EXPECT_FLOAT_EQ(clearColor[1], 0.4f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
