#include "SensorMotionManager.h"

#include "RunLoop.h"
#include "SkyConstants.h"

#include <cmath>

namespace app {

namespace {

using Vec = std::array<double, 3>;

Vec Cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The unit vector along v; false for a zero vector.
bool Normalise(Vec& v)
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 0) || !std::isfinite(length)) return false;
    for (double& c : v) c /= length;
    return true;
}

// The attitude whose world axes north, west and up are the given unit vectors in device axes:
// device axis i has the components (north[i], west[i], up[i]).
DeviceAttitude FromWorldAxes(const Vec& north, const Vec& west, const Vec& up)
{
    DeviceAttitude a;
    for (size_t i = 0; i < 3; ++i) a.m[i] = {north[i], west[i], up[i]};
    return a;
}

}  // namespace

SensorMotionManager::SensorMotionManager(std::unique_ptr<dev::MotionSensors> sensors)
    : sensors_(std::move(sensors)), started_(fnd::RunLoop::main().now())
{}

SensorMotionManager::~SensorMotionManager() { stopDeviceMotionUpdates(); }

bool SensorMotionManager::offersReferenceFrame(MotionReferenceFrame frame) const
{
    switch (frame) {
    case MotionReferenceFrame::kArbitrary: return hasCompass() || hasGyro();
    case MotionReferenceFrame::kMagneticNorth: return hasCompass();
    case MotionReferenceFrame::kTrueNorth: return false;
    }
    return false;
}

void SensorMotionManager::startDeviceMotionUpdates(MotionReferenceFrame)
{
    // The sensors give one frame each: the compass magnetic north, the rotation sensor its own.
    if (!sensors_) return;
    if (!active_) sensors_->start();
    active_ = true;
    started_ = fnd::RunLoop::main().now();
}

void SensorMotionManager::stopDeviceMotionUpdates()
{
    if (sensors_ && active_) sensors_->stop();
    active_ = false;
}

std::unique_ptr<SensorMotionManager> SensorMotionManager::makeForMachine()
{
    std::unique_ptr<dev::MotionSensors> sensors = dev::MotionSensors::make();
    if (!sensors) return nullptr;
    return std::make_unique<SensorMotionManager>(std::move(sensors));
}

bool SensorMotionManager::hasCompass() const
{
    return sensors_ && sensors_->hasAccelerometer() && sensors_->hasMagnetometer();
}

bool SensorMotionManager::hasGyro() const { return sensors_ && sensors_->hasRotationSensor(); }

double SensorMotionManager::secondsRunning() const { return fnd::RunLoop::main().now() - started_; }

std::optional<DeviceAttitude> SensorMotionManager::attitude() const
{
    if (!sensors_ || !active_) return std::nullopt;
    if (hasCompass()) {
        const std::optional<dev::Vector3> gravity = sensors_->acceleration(), field = sensors_->magneticField();
        if (!gravity || !field) return std::nullopt;
        return attitudeFromGravityAndField(*gravity, *field);
    }
    if (hasGyro())
        if (std::optional<dev::Vector3> angles = sensors_->rotation()) return attitudeFromRotation(*angles);
    return std::nullopt;
}

std::optional<DeviceAttitude> SensorMotionManager::attitudeFromGravityAndField(const dev::Vector3& gravity,
                                                                               const dev::Vector3& field)
{
    // At rest the accelerometer reads the reaction to gravity: straight up.
    Vec up = {gravity.x, gravity.y, gravity.z};
    const Vec b = {field.x, field.y, field.z};
    if (!Normalise(up)) return std::nullopt;
    // The field points north and (in the north) down: field x up is east's opposite, west.
    Vec west = Cross(up, b);
    if (!Normalise(west)) return std::nullopt;
    const Vec north = Cross(west, up);
    return FromWorldAxes(north, west, up);
}

DeviceAttitude SensorMotionManager::attitudeFromRotation(const dev::Vector3& degrees)
{
    constexpr double kRad = kPiFull / 180;
    const double cz = std::cos(degrees.z * kRad), sz = std::sin(degrees.z * kRad);
    const double cx = std::cos(degrees.x * kRad), sx = std::sin(degrees.x * kRad);
    const double cy = std::cos(degrees.y * kRad), sy = std::sin(degrees.y * kRad);
    // R = Rz Rx Ry turns device axes into the sensor's frame (x east, y toward the zero
    // direction, z up); column i of R is device axis i there.
    const double r[3][3] = {{cz * cy - sz * sx * sy, -sz * cx, cz * sy + sz * sx * cy},
                            {sz * cy + cz * sx * sy, cz * cx, sz * sy - cz * sx * cy},
                            {-cx * sy, sx, cx * cy}};
    DeviceAttitude a;
    for (size_t i = 0; i < 3; ++i) a.m[i] = {r[1][i], -r[0][i], r[2][i]};
    return a;
}

}  // namespace app
