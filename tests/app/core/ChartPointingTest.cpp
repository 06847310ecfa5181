// The chart screen's device pointing: attitudes made with ERFA's vector functions (an oracle
// independent of the pointing code) put the chart centre where the camera looks; gyroscope mode
// moves it by the change of pointing; tilt-to-compass arms and starts on the 0.25 s timer; the
// camera's frames are turned to the screen and given alpha from the chart's horizon.
#include "AppCoreFixture.h"
#include "ChartViewController.h"
#include "CTelescope.h"
#include "QtTestApplication.h"
#include "ScriptedMotionManager.h"
#include "SensorMotionManager.h"
#include "Settings.h"
#include "SyntheticCameraSource.h"
#include "VideoCapture.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <erfa.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using app::DeviceOrientation;
using appfixture::kDegree;

// The attitude of a device whose rear camera looks at (azimuth, altitude), held upright and
// turned by roll about the camera axis. Rows are the device axes in the north-west-up frame.
app::DeviceAttitude Attitude(double azimuth, double altitude, double roll)
{
    double d[3], up[3], x0[3], z[3];
    eraS2c(-azimuth, altitude, d);  // ERFA's longitude runs toward the west axis
    eraS2c(-azimuth, altitude + 1.5707963267948966, up);
    eraSxp(-1, d, z);
    eraPxp(up, z, x0);
    app::DeviceAttitude a;
    for (int k = 0; k < 3; ++k) {
        a.m[0][size_t(k)] = std::cos(roll) * x0[k] + std::sin(roll) * up[k];
        a.m[1][size_t(k)] = -std::sin(roll) * x0[k] + std::cos(roll) * up[k];
        a.m[2][size_t(k)] = z[k];
    }
    return a;
}

// Sensors whose readings the test sets: the stand-in for a machine's accelerometer,
// magnetometer and rotation sensor.
struct ScriptedSensors : dev::MotionSensors {
    ScriptedSensors(bool compass, bool rotation) : compass(compass), rotation_(rotation) {}
    bool hasAccelerometer() const override { return compass; }
    bool hasMagnetometer() const override { return compass; }
    bool hasRotationSensor() const override { return rotation_; }
    void start() override { on = true; }
    void stop() override { on = false; }
    bool active() const override { return on; }
    std::optional<dev::Vector3> acceleration() const override { return gravity; }
    std::optional<dev::Vector3> magneticField() const override { return field; }
    std::optional<dev::Vector3> rotation() const override { return angles; }

    // What the accelerometer and magnetometer of a device at rest in that attitude read: the
    // reaction to gravity (up) and a field of 20 uT north dipping 65 degrees, in device axes.
    void hold(const app::DeviceAttitude& a)
    {
        const double up[3] = {0, 0, 9.81}, dip = 65 * appfixture::kDegree;
        const double b[3] = {20e-6, 0, -20e-6 * std::tan(dip)};
        double g[3] = {0, 0, 0}, f[3] = {0, 0, 0};
        for (size_t i = 0; i < 3; ++i)
            for (size_t k = 0; k < 3; ++k) {
                g[i] += a.m[i][k] * up[k];
                f[i] += a.m[i][k] * b[k];
            }
        gravity = dev::Vector3{g[0], g[1], g[2]};
        field = dev::Vector3{f[0], f[1], f[2]};
    }

    bool compass, rotation_, on = false;
    std::optional<dev::Vector3> gravity, field, angles;
};

// Records what the controller asks of the screen.
struct RecordingScreen : app::ChartScreenHooks {
    void showAlert(const std::string& title, const std::string& message) override
    {
        alerts.push_back(title + "|" + message);
    }
    void showMessage(const std::string& title, const std::string& text, double) override
    {
        messages.push_back(title + "|" + text);
    }
    std::vector<std::string> alerts, messages;
};

class Pointing : public appfixture::ChartViewFixture {
protected:
    void SetUp() override
    {
        appfixture::ChartViewFixture::SetUp();
        if (!window) return;
        controller->setScreen(&screen);
        controller->setMotionManager(&compass);
        controller->settings()->tiltToUseCompass = true;
        controller->setLastDeviceOrientation(DeviceOrientation::kPortrait);
    }
    void TearDown() override
    {
        if (controller) {
            // A test's camera is gone by now.
            controller->setCameraSource(nullptr);
            controller->setMotionManager(&compass);
            controller->stopCompassOrGyro();
            controller->tiltTimerStop();
            controller->setScreen(nullptr);
        }
        appfixture::ChartViewFixture::TearDown();
    }
    // Starts the mode and takes the reference reading.
    void startMode()
    {
        controller->toggleCompassOrGyro(true);
        ASSERT_TRUE(app::ChartViewController::compassOrGyroOn());
        controller->readMotion();
    }

    app::ScriptedMotionManager compass{true, true}, gyro{false, true};
    RecordingScreen screen;
};

TEST_F(Pointing, CompassModePutsTheCentreWhereTheCameraLooks)
{
    compass.setAttitude(Attitude(0, 0, 0));
    startMode();
    EXPECT_EQ(chart()->mechanics().getDisplayCoordSystem(), 2);
    EXPECT_TRUE(controller->realTime());
    const struct {
        double azimuth, altitude, roll;
    } cases[] = {{0, 0, 0}, {45, 30, 0}, {135, -20, 10}, {200, 60, -25}, {315, 5, 40}, {359.5, 85, 0}, {90, -80, 5}};
    for (const auto& c : cases) {
        compass.setAttitude(Attitude(c.azimuth * kDegree, c.altitude * kDegree, c.roll * kDegree));
        controller->readMotion();
        double lon = chart()->mechanics().getDisplayCenterLon() / kDegree,
               lat = chart()->mechanics().getDisplayCenterLat() / kDegree;
        EXPECT_NEAR(std::remainder(lon - c.azimuth, 360.0), 0, 0.1) << c.azimuth << " " << c.altitude;
        EXPECT_NEAR(lat, c.altitude, 0.1) << c.azimuth << " " << c.altitude;
    }
}

TEST_F(Pointing, RollFollowsTheDeviceOrientationAndIsZeroFaceUp)
{
    const app::DeviceAttitude rolled = Attitude(100 * kDegree, 0, 20 * kDegree);
    const double portrait = app::MotionManager::cameraPointing(rolled, DeviceOrientation::kPortrait).rotation;
    EXPECT_NEAR(std::fabs(portrait), 20 * kDegree, 1e-9);
    EXPECT_NEAR(app::MotionManager::cameraPointing(rolled, DeviceOrientation::kPortraitUpsideDown).rotation, -portrait,
                1e-12);
    for (DeviceOrientation o : {DeviceOrientation::kFaceUp, DeviceOrientation::kFaceDown, DeviceOrientation::kUnknown})
        EXPECT_EQ(app::MotionManager::cameraPointing(rolled, o).rotation, 0);
    // No attitude at all points nowhere in particular.
    const app::DevicePointing none = app::MotionManager::cameraPointing({}, DeviceOrientation::kPortrait);
    EXPECT_EQ(none.azimuth, 0);
    EXPECT_EQ(none.altitude, 0);

    // Stopping the mode turns the chart upright again.
    compass.setAttitude(rolled);
    startMode();
    controller->readMotion();
    EXPECT_NEAR(std::fabs(chart()->mechanics().getDisplayRotation()), 20 * kDegree, 1e-6);
    controller->stopCompassOrGyro();
    EXPECT_EQ(chart()->mechanics().getDisplayRotation(), 0);
    EXPECT_FALSE(app::ChartViewController::compassOrGyroOn());
}

TEST_F(Pointing, TheFirstReadingOnlyTakesTheReferenceAndGyroscopeModeMovesByTheChange)
{
    controller->setMotionManager(&gyro);
    gyro.setAttitude(Attitude(30 * kDegree, 20 * kDegree, 0));
    controller->toggleCompassOrGyro(true);
    controller->setDisplayCenterLon_lat(1.0, 0.3);
    controller->readMotion();  // the reference
    EXPECT_DOUBLE_EQ(chart()->mechanics().getDisplayCenterLon(), 1.0);
    gyro.setAttitude(Attitude(40 * kDegree, 25 * kDegree, 0));
    // The follow-up reading 0.1 s later moves the chart.
    fnd::RunLoop::main().runFor(0.15);
    EXPECT_NEAR(chart()->mechanics().getDisplayCenterLon(), 1.0 + 10 * kDegree, 0.1 * kDegree);
    EXPECT_NEAR(chart()->mechanics().getDisplayCenterLat(), 0.3 + 5 * kDegree, 0.1 * kDegree);
}

TEST_F(Pointing, TiltingUpStartsCompassModeAfterHalfASecond)
{
    struct Case {
        double altitude;
        int startsAtReading;  // 0: never within eight readings
    };
    for (const Case c : {Case{9, 0}, Case{12, 4}}) {
        controller->stopCompassOrGyro();
        controller->setLastFacingUpTime(0);
        compass.setAttitude(Attitude(0, c.altitude * kDegree, 0));
        controller->tiltTimerStart();
        int started = 0;
        for (int reading = 1; reading <= 8 && !started; ++reading) {
            fnd::RunLoop::main().runFor(0.25);
            if (app::ChartViewController::compassOrGyroOn()) started = reading;
        }
        EXPECT_EQ(started, c.startsAtReading) << c.altitude;
    }
    EXPECT_FALSE(controller->tiltTimerRunning());  // compass mode stops the tilt timer

    // After a touch, raising the device starts nothing until it was lowered below 10 degrees.
    controller->stopCompassOrGyro();
    window->touchDown(1, {200, 150});
    window->touchUp(1, {200, 150});
    fnd::RunLoop::main().runFor(1);
    EXPECT_LT(controller->lastFacingUpTime(), 0);
    fnd::RunLoop::main().runFor(2);
    EXPECT_FALSE(app::ChartViewController::compassOrGyroOn());
    compass.setAttitude(Attitude(0, 5 * kDegree, 0));
    fnd::RunLoop::main().runFor(0.25);
    compass.setAttitude(Attitude(0, 12 * kDegree, 0));
    fnd::RunLoop::main().runFor(1.1);
    EXPECT_TRUE(app::ChartViewController::compassOrGyroOn());
}

TEST_F(Pointing, ARefusalInOrbitAndTheTrueNorthWarningOnce)
{
    compass.setReferenceIsMagneticNorth(true);
    startMode();
    controller->stopCompassOrGyro();
    controller->toggleCompassOrGyro(true);
    controller->stopCompassOrGyro();
    // Shown once for the process's life, whichever test ran first.
    EXPECT_LE(screen.messages.size(), 1u);

    const SkyObjectID mars = sky.bodyID(4);
    chart()->setSelectedObject(&mars);
    view->startPanToSelectedObject_withAnimation(&mars, false);
    ASSERT_TRUE(chart()->isInOrbitMode());
    controller->toggleCompassOrGyro(true);
    ASSERT_EQ(screen.alerts.size(), 1u);
    EXPECT_EQ(screen.alerts[0],
              "|The compass cannot be used while in Orbit mode.  To use the compass, return to Earth "
              "by tapping the Home icon below.");
    controller->toggleCompassOrGyro(false);  // untapped: silently nothing
    EXPECT_EQ(screen.alerts.size(), 1u);
    EXPECT_FALSE(app::ChartViewController::compassOrGyroOn());
}

TEST_F(Pointing, CameraFramesAreTurnedToTheScreenWithAlphaFromTheHorizon)
{
    app::SyntheticCameraSource camera;
    controller->setCameraSource(&camera);
    compass.setAttitude(Attitude(180 * kDegree, 0, 0));
    startMode();
    controller->readMotion();
    chart()->setProjection(kProjectionOrthographic);
    controller->cameraToggled();
    ASSERT_TRUE(controller->isARMode());
    EXPECT_EQ(chart()->mechanics().getDisplayProjection(), kProjectionGnomonic);
    view->drawImmediately(true);  // the viewport the horizon grid is built for

    const int W = camera.width(), H = camera.height(), mark = app::SyntheticCameraSource::kMarkSize / 2;
    struct Case {
        DeviceOrientation orientation;
        int width, height, markX, markY;  // where the source's top-left mark lands
    } cases[] = {
        {DeviceOrientation::kPortrait, H, W, H - 1 - mark, mark},
        {DeviceOrientation::kPortraitUpsideDown, H, W, mark, W - 1 - mark},
        {DeviceOrientation::kLandscapeLeft, W, H, mark, mark},
        {DeviceOrientation::kLandscapeRight, W, H, W - 1 - mark, H - 1 - mark},
    };
    for (const Case& c : cases) {
        controller->setLastDeviceOrientation(c.orientation);
        ASSERT_TRUE(camera.deliverFrame());
        const app::CameraFrame& f = controller->cameraFrame();
        ASSERT_NE(f.data(), nullptr);
        EXPECT_EQ(f.width(), c.width);
        EXPECT_EQ(f.height(), c.height);
        EXPECT_EQ(f.bytesPerRow(), c.width == W ? camera.bytesPerRow() : c.width * 4);
        const uint8_t* p = f.data() + (size_t(c.markY) * size_t(c.width) + size_t(c.markX)) * 4;
        EXPECT_EQ(p[0], 255);
        EXPECT_EQ(p[1], 255);
        EXPECT_EQ(p[2], 255);
        EXPECT_DOUBLE_EQ(f.fieldOfView(), 60);
    }
    // Looking at the horizon, the ground half of the screen is opaque and the blue sky (by day)
    // or dark sky (by night) half lets the chart through as the chart's blend says.
    controller->setLastDeviceOrientation(DeviceOrientation::kLandscapeLeft);
    camera.deliverFrame();
    const app::CameraFrame& f = controller->cameraFrame();
    const uint8_t* ground = f.data() + (size_t(H - 40) * size_t(W) + size_t(W / 2)) * 4;
    EXPECT_EQ(ground[3], 255);
    const uint8_t* sky = f.data() + (size_t(40) * size_t(W) + size_t(W / 2)) * 4;
    EXPECT_EQ(sky[3], uint8_t(chart()->cameraPixelAlpha(W / 2 / 10.0f, 4.0f, sky[2], sky[1], sky[0])));

    // Stopping leaves the stereographic projection and no frame; stopping compass mode also ends
    // camera mode.
    controller->cameraToggled();
    EXPECT_EQ(chart()->mechanics().getDisplayProjection(), kProjectionStereographic);
    EXPECT_EQ(controller->cameraFrame().data(), nullptr);
    controller->cameraToggled();
    EXPECT_TRUE(controller->isARMode());
    controller->stopCompassOrGyro();
    EXPECT_FALSE(controller->isARMode());
    EXPECT_FALSE(camera.running());
}

TEST_F(Pointing, TheMachinesSensorsDriveCompassModeThroughTheirReadings)
{
    auto sensors = std::make_unique<ScriptedSensors>(true, false);
    ScriptedSensors* readings = sensors.get();
    app::SensorMotionManager manager(std::move(sensors));
    // The sensors run only while device-motion updates do; a compass gives the magnetic frame.
    EXPECT_FALSE(readings->active());
    EXPECT_FALSE(manager.offersReferenceFrame(app::MotionReferenceFrame::kTrueNorth));
    EXPECT_TRUE(manager.offersReferenceFrame(app::MotionReferenceFrame::kMagneticNorth));
    manager.startDeviceMotionUpdates(app::MotionReferenceFrame::kMagneticNorth);
    EXPECT_TRUE(readings->active());
    EXPECT_TRUE(manager.isDeviceMotionActive());
    EXPECT_TRUE(manager.hasCompass());
    EXPECT_FALSE(manager.hasGyro());
    EXPECT_TRUE(manager.referenceIsMagneticNorth());
    EXPECT_FALSE(manager.attitude());  // nothing read yet
    controller->setMotionManager(&manager);

    readings->hold(Attitude(0, 0, 0));
    startMode();
    const struct {
        double azimuth, altitude, roll;
    } cases[] = {{0, 0, 0}, {45, 30, 0}, {135, -20, 10}, {200, 60, -25}, {315, 5, 40}, {90, -80, 5}};
    for (const auto& c : cases) {
        const app::DeviceAttitude held = Attitude(c.azimuth * kDegree, c.altitude * kDegree, c.roll * kDegree);
        readings->hold(held);
        controller->readMotion();
        const double lon = chart()->mechanics().getDisplayCenterLon() / kDegree,
                     lat = chart()->mechanics().getDisplayCenterLat() / kDegree;
        EXPECT_NEAR(std::remainder(lon - c.azimuth, 360.0), 0, 0.1) << c.azimuth << " " << c.altitude;
        EXPECT_NEAR(lat, c.altitude, 0.1) << c.azimuth << " " << c.altitude;
        EXPECT_NEAR(chart()->mechanics().getDisplayRotation(),
                    app::MotionManager::cameraPointing(held, DeviceOrientation::kPortrait).rotation, 0.1 * kDegree);
    }

    // Readings that tell no horizontal direction (field along gravity, or nothing) move nothing.
    EXPECT_FALSE(app::SensorMotionManager::attitudeFromGravityAndField({0, 0, 9.8}, {0, 0, -4e-5}));
    EXPECT_FALSE(app::SensorMotionManager::attitudeFromGravityAndField({0, 0, 0}, {2e-5, 0, 0}));
    controller->stopCompassOrGyro();
    controller->setMotionManager(&compass);
    // Stopped sensors give no attitude, even with a reading held.
    manager.stopDeviceMotionUpdates();
    EXPECT_FALSE(readings->active());
    EXPECT_FALSE(manager.attitude());
}

TEST_F(Pointing, ARotationSensorIsAGyroscopeAndMachinesWithoutSensorsHaveNoManager)
{
    // Qt's rotation angles, applied about z, then x, then y from the device lying face up with
    // its top toward the zero direction: where the rear camera then looks.
    const struct {
        double z, x, y, azimuth, altitude;
    } cases[] = {
        {0, 90, 0, 0, 0},  // stood upright: the camera looks at the horizon ahead
        {90, 90, 0, 270, 0},  // turned a quarter to the left first: toward the west
        {0, 45, 0, 0, -45},  // half raised: the camera looks down
        {0, 60, 180, 180, 30},  // upright, turned over: back and up
        {0, 0, 0, 0, -90},  // lying face up: the camera looks at the ground
    };
    for (const auto& c : cases) {
        const app::DevicePointing p = app::MotionManager::cameraPointing(
            app::SensorMotionManager::attitudeFromRotation({c.x, c.y, c.z}), DeviceOrientation::kPortrait);
        // Straight down has no azimuth.
        if (std::fabs(c.altitude) < 90) {
            EXPECT_NEAR(std::remainder(p.azimuth / kDegree - c.azimuth, 360.0), 0, 1e-6) << c.z << " " << c.x;
        }
        EXPECT_NEAR(p.altitude / kDegree, c.altitude, 1e-6) << c.z << " " << c.x;
    }

    auto sensors = std::make_unique<ScriptedSensors>(false, true);
    sensors->angles = dev::Vector3{90, 0, 0};
    app::SensorMotionManager gyroscope(std::move(sensors));
    EXPECT_FALSE(gyroscope.offersReferenceFrame(app::MotionReferenceFrame::kMagneticNorth));
    EXPECT_TRUE(gyroscope.offersReferenceFrame(app::MotionReferenceFrame::kArbitrary));
    gyroscope.startDeviceMotionUpdates(app::MotionReferenceFrame::kArbitrary);
    EXPECT_FALSE(gyroscope.hasCompass());
    EXPECT_TRUE(gyroscope.hasGyro());
    EXPECT_FALSE(gyroscope.referenceIsMagneticNorth());
    ASSERT_TRUE(gyroscope.attitude());

    // A machine without sensors gets no manager, and the modes say why.
    dev::MotionSensors::setFactory([] { return std::unique_ptr<dev::MotionSensors>(); });
    EXPECT_EQ(app::SensorMotionManager::makeForMachine(), nullptr);
    EXPECT_FALSE(app::MotionManager::unavailableReason(nullptr).empty());
    dev::MotionSensors::setFactory([] { return std::make_unique<ScriptedSensors>(false, false); });
    std::unique_ptr<app::SensorMotionManager> none = app::SensorMotionManager::makeForMachine();
    ASSERT_TRUE(none);
    EXPECT_FALSE(app::MotionManager::unavailableReason(none.get()).empty());
    dev::MotionSensors::setFactory(nullptr);
}

TEST_F(Pointing, ACameraFrameIsReadAsBlueGreenRedAlpha)
{
    // A 2 x 2 frame in the camera's own byte order (red, green, blue, x): each pixel must come out
    // in the chart's order (blue, green, red, alpha). Frames are read inside the program's Qt
    // application.
    appfixture::QtTestApplication();
    QVideoFrame frame(QVideoFrameFormat(QSize(2, 2), QVideoFrameFormat::Format_RGBX8888));
    ASSERT_TRUE(frame.map(QVideoFrame::WriteOnly));
    const uint8_t rgb[4][3] = {{200, 10, 20}, {0, 250, 0}, {5, 6, 240}, {255, 255, 255}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            uint8_t* p = frame.bits(0) + y * frame.bytesPerLine(0) + x * 4;
            const uint8_t* c = rgb[y * 2 + x];
            p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
        }
    frame.unmap();
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(dev::VideoCapture::bgraPixels(frame, &pixels, &width, &height));
    ASSERT_EQ(width, 2);
    ASSERT_EQ(height, 2);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(pixels[i * 4 + 0], rgb[i][2]) << i;
        EXPECT_EQ(pixels[i * 4 + 1], rgb[i][1]) << i;
        EXPECT_EQ(pixels[i * 4 + 2], rgb[i][0]) << i;
        EXPECT_EQ(pixels[i * 4 + 3], 255) << i;
    }
    EXPECT_FALSE(dev::VideoCapture::bgraPixels(QVideoFrame(), &pixels, &width, &height));
}

}  // namespace
