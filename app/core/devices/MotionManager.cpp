/*
 * Turns a device attitude into azimuth, altitude and rotation, using for each result the matrix
 * row of the device axis concerned. Rows hold north, west and up components, so east is the
 * negated second one.
 */
#include "MotionManager.h"
#include "SkyConstants.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

double Reduce(double angle)
{
    // fmod keeps the sign of its argument, so -π/2 stays negative and becomes 3π/2 below.
    angle = std::fmod(angle, kTwoPiFull);
    return angle < 0 ? angle + kTwoPiFull : angle;
}

// asin(sign * row[k] / |row|), 0 for a zero row.
double RowAsin(const std::array<double, 3>& row, int k, double sign)
{
    const double length = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
    if (length == 0) return 0;
    // Rounding can push the ratio just past 1, where asin would give NaN.
    return std::asin(std::clamp(sign * row[size_t(k)] / length, -1.0, 1.0));
}

}  // namespace

std::string MotionManager::unavailableReason(const MotionManager* manager)
{
    if (!manager) return "This computer reports no motion sensors.";
    if (!manager->hasCompass() && !manager->hasGyro()) return "This computer has no compass or gyroscope.";
    return {};
}

DevicePointing MotionManager::cameraPointing(const DeviceAttitude& a, DeviceOrientation orientation)
{
    DevicePointing p;
    const auto& m = a.m;
    if (m[2][0] != 0 || m[2][1] != 0 || m[2][2] != 0) {
        // The camera looks along the negative z axis, which flips both signs: with z pointing
        // west, row (0, 1, 0), atan2(1, 0) gives π/2, east.
        p.azimuth = Reduce(std::atan2(m[2][1], -m[2][0]));
        p.altitude = RowAsin(m[2], 2, -1);
    }
    switch (orientation) {
    case DeviceOrientation::kPortrait: p.rotation = RowAsin(m[0], 2, -1); break;
    case DeviceOrientation::kPortraitUpsideDown: p.rotation = RowAsin(m[0], 2, 1); break;
    // In landscape the y axis runs across the view, so its tilt replaces that of x.
    case DeviceOrientation::kLandscapeLeft: p.rotation = RowAsin(m[1], 2, 1); break;
    case DeviceOrientation::kLandscapeRight: p.rotation = RowAsin(m[1], 2, -1); break;
    default: p.rotation = 0; break;
    }
    return p;
}

DevicePointing MotionManager::longAxisPointing(const DeviceAttitude& a)
{
    DevicePointing p;
    p.azimuth = Reduce(std::atan2(-a.m[1][1], a.m[1][0]));
    p.altitude = RowAsin(a.m[1], 2, 1);
    return p;
}

DevicePointing MotionManager::eulerPointing(const DeviceAttitude& a)
{
    return {Reduce(3 * kTwoPiFull / 4 - a.yaw), a.pitch, a.roll};
}

}  // namespace app
