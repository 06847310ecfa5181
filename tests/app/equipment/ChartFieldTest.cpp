// An indicator on the chart: a 1000 mm telescope with a 25 mm, 52° eyepiece is a 1.30° circle
// around the (disconnected) telescope at the chart's centre; on the drawn picture the circle's
// edges lie within 1 pixel of where the chart's own projection puts the points 0.65° from the
// centre.
#include "EquipmentFixture.h"

#include <Frame.h>
#include <Surface.h>

#include <QImage>

#include <cmath>

using namespace equipmenttest;

namespace {

class ChartField : public EquipmentFixture {};

// The angle between two directions given as longitude and latitude, radians.
double Separation(std::pair<double, double> a, std::pair<double, double> b)
{
    const double c =
        std::sin(a.second) * std::sin(b.second) + std::cos(a.second) * std::cos(b.second) * std::cos(a.first - b.first);
    return std::acos(std::clamp(c, -1.0, 1.0));
}

TEST_F(ChartField, AnEyepieceFieldSpansItsAngleOnTheChart)
{
    auto scope = addItem("telescope", {{"focalLength", 1000}, {"aperture", 100}}, "Refractor");
    auto eyepiece = addItem("eyepiece", {{"focalLength", 25}, {"apparentFOV", 52}}, "Plossl");
    auto fov = app::FOVIndicator::create();
    fov->makeCustomWithFOV(1);
    fov->setUseCustomFOV(false);
    fov->setTelescope(scope);
    fov->setEyepiece(eyepiece);
    fov->setColor(0, 1, 0);
    fov->setFovOn(true);
    fov->setObject("sortOrder", 0);
    profile().addFOVIndicator_withBlock(fov, nullptr);
    settle();
    EXPECT_NEAR(fov->getFOV(), 1.30f, 1e-5);

    settings().setScopeDrawCrosshairs(false);
    settings().setScopeDrawTelrad(false);
    settings().setScopeDrawCardinalDirections(false);
    settings().setScopeLabelFOVs(false);
    settings().setScopeDrawWhenDisconnected(true);
    editDoc([](ChartDocument& d) {
        d.showStars = false;
        d.showPlanets = false;
        d.showDeepSkyObjects = false;
        d.showConstellations = false;
        d.showMilkyWay = false;
        d.showHorizon = false;
    });
    controller->setDisplayFOV(5);
    settings().applyFOVs();
    view->drawImmediately(true);
    ASSERT_TRUE(window->surface().makeCurrent());
    const pgl::Frame frame = pgl::ReadFrame(window->surface());
    ASSERT_FALSE(frame.empty());
    QImage picture(frame.rgba.data(), frame.width, frame.height, QImage::Format_RGBA8888);
    const std::string folder = ZENITHARA_BINARY_DIR "/pictures/equipment/";
    std::filesystem::create_directories(folder);
    picture.save(QString::fromStdString(folder + "chart-eyepiece-field.png"));

    // The circle's stroke on the row through the centre: the middle of its left and right runs.
    const int cy = frame.height / 2, cx = frame.width / 2;
    auto green = [&](int x) {
        const uint8_t* p = frame.pixel(x, cy);
        return p && p[1] > 100 && p[1] > 2 * p[0] && p[1] > 2 * p[2];
    };
    auto runMiddle = [&](int from, int to, int step) {
        int first = -1, last = -1;
        for (int x = from; x != to; x += step) {
            if (green(x)) {
                if (first < 0) first = x;
                last = x;
            } else if (first >= 0) {
                break;
            }
        }
        return first < 0 ? -1.0 : (first + last) / 2.0;
    };
    const double left = runMiddle(0, cx, 1), right = runMiddle(frame.width - 1, cx, -1);
    ASSERT_GE(left, 0);
    ASSERT_GE(right, 0);

    // Where the chart's projection puts the points 0.65° left and right of the centre.
    const auto centre = skyAt({double(cx), double(cy)});
    auto edge = [&](int step) {
        double lo = cx, hi = cx + step * (frame.width / 2 - 1);
        for (int i = 0; i < 60; ++i) {
            const double mid = (lo + hi) / 2;
            if (Separation(centre, skyAt({mid, double(cy)})) < 0.65 * M_PI / 180)
                lo = mid;
            else
                hi = mid;
        }
        return (lo + hi) / 2;
    };
    EXPECT_NEAR(left, edge(-1), 1.0);
    EXPECT_NEAR(right, edge(1), 1.0);
    EXPECT_GT(right - left, 50);
}

}  // namespace
