// The device-motion service the chart screen's pointing modes read: whether the machine has a
// magnetometer (compass) or a gyroscope, and the device's latest attitude as a rotation matrix
// whose rows are the device's x, y and z axes in the reference frame (x toward true or magnetic
// north, y west, z up). A machine without motion sensors has no manager; the modes are then
// offered disabled with unavailableReason().
#pragma once

#include <array>
#include <optional>
#include <string>

namespace app {

// One attitude reading: the rotation matrix (m[0][0] is m11) and its Euler angles (radians).
struct DeviceAttitude {
    std::array<std::array<double, 3>, 3> m{};
    double yaw = 0, pitch = 0, roll = 0;
};

// How the device is held, as far as the screen turns with it.
enum class DeviceOrientation {
    kUnknown,
    kPortrait,
    kPortraitUpsideDown,
    kLandscapeLeft,
    kLandscapeRight,
    kFaceUp,
    kFaceDown
};

// The attitude reference frames of device motion, all with z vertical: x toward an arbitrary
// horizontal direction, toward magnetic north, or toward true north.
enum class MotionReferenceFrame { kArbitrary, kMagneticNorth, kTrueNorth };

// Where the device points: azimuth from north through east, altitude, and the chart rotation
// (radians).
struct DevicePointing {
    double azimuth = 0, altitude = 0, rotation = 0;
};

class MotionManager {
public:
    virtual ~MotionManager() = default;
    virtual bool hasCompass() const = 0;
    virtual bool hasGyro() const = 0;
    // The latest attitude, none before the first reading.
    virtual std::optional<DeviceAttitude> attitude() const = 0;
    // True when the reference frame's x axis is magnetic rather than true north.
    virtual bool referenceIsMagneticNorth() const { return false; }
    // Seconds since device-motion updates were last started.
    virtual double secondsRunning() const = 0;

    // Device-motion updates: which reference frames the sensors can give, starting them in one
    // (samples are read when needed, there is no handler), stopping them, and whether they run.
    virtual bool offersReferenceFrame(MotionReferenceFrame frame) const = 0;
    virtual void startDeviceMotionUpdates(MotionReferenceFrame frame) = 0;
    virtual void stopDeviceMotionUpdates() = 0;
    virtual bool isDeviceMotionActive() const = 0;
    // True once the running updates have given a sample.
    virtual bool hasDeviceMotionSample() const { return attitude().has_value(); }
    // The system's device-movement calibration display, shown while a pointing mode runs.
    virtual void setShowsDeviceMovementDisplay(bool on) { showsDeviceMovementDisplay_ = on; }
    bool showsDeviceMovementDisplay() const { return showsDeviceMovementDisplay_; }

    // Why the pointing modes cannot run on this machine (no manager, or no sensor of either kind).
    static std::string unavailableReason(const MotionManager* manager);

    // The rear camera's direction, with the roll for the device orientation as the rotation.
    static DevicePointing cameraPointing(const DeviceAttitude& attitude, DeviceOrientation orientation);
    // The device's long axis (a phone lying along a telescope tube), rotation 0.
    static DevicePointing longAxisPointing(const DeviceAttitude& attitude);
    // From the Euler angles: azimuth 3π/2 − yaw, altitude pitch, rotation roll.
    static DevicePointing eulerPointing(const DeviceAttitude& attitude);

private:
    bool showsDeviceMovementDisplay_ = false;
};

}  // namespace app
