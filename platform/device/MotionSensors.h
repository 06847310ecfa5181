// The machine's motion sensors, read when the pointing modes ask: the accelerometer (the reaction
// to gravity in m/s², so a device lying face up reads +9.8 on z), the magnetometer (the field in
// tesla) and a fused rotation sensor. Vectors are in the device's axes: x to the right of the
// screen, y toward its top, z out of its face. The rotation is three angles in degrees, applied
// about z, then x, then y, from the device lying face up with its top toward the sensor's zero
// direction (which the sensor chooses). A machine without sensors that give an attitude has no
// MotionSensors object.
#pragma once

#include <functional>
#include <memory>
#include <optional>

namespace dev {

struct Vector3 {
    double x = 0, y = 0, z = 0;
};

class MotionSensors {
public:
    virtual ~MotionSensors() = default;
    virtual bool hasAccelerometer() const = 0;
    virtual bool hasMagnetometer() const = 0;
    virtual bool hasRotationSensor() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool active() const = 0;
    // The latest readings; none before the first one or from a sensor the machine lacks.
    virtual std::optional<Vector3> acceleration() const = 0;
    virtual std::optional<Vector3> magneticField() const = 0;
    virtual std::optional<Vector3> rotation() const = 0;

    // The machine's sensors through Qt Sensors, or null when it has none that give an attitude
    // (Qt's placeholder and derived sensors, present on every machine, do not count).
    static std::unique_ptr<MotionSensors> makeSystemSensors();
    // Makes the sensors the application uses (tests install scripted ones); null restores the
    // system's.
    static void setFactory(std::function<std::unique_ptr<MotionSensors>()> factory);
    static std::unique_ptr<MotionSensors> make();
};

}  // namespace dev
