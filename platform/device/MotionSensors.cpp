/*
 * Reads the machine's accelerometer, magnetometer and rotation sensor through Qt Sensors, or hands
 * out whatever an installed factory makes. Real hardware is picked first, and a sensor object is
 * created only for the kinds found, so a null pointer stands for a missing sensor everywhere
 * below. After start() the values are polled: each getter looks at the sensor's latest reading and
 * gives nothing until there is one.
 */
#include "MotionSensors.h"

#include <QAccelerometer>
#include <QMagnetometer>
#include <QRotationSensor>

#include <array>
#include <string>

namespace dev {

namespace {

// Built on first use, so it exists whenever setFactory() or make() is first called.
std::function<std::unique_ptr<MotionSensors>()>& Factory()
{
    static std::function<std::unique_ptr<MotionSensors>()> factory;
    return factory;
}

// The first sensor of the type that reads real hardware: Qt's "dummy" backend invents readings
// and its "generic" one derives them from another sensor of the same machine.
QByteArray HardwareSensor(const char* type)
{
    // The backends are told apart by the prefix of their identifiers: of "generic.a" and "other.a"
    // the second is returned. An empty result means that no such sensor was found, and the callers
    // test for that.
    for (const QByteArray& identifier : QSensor::sensorsForType(type))
        if (!identifier.startsWith("dummy.") && !identifier.startsWith("generic.")) return identifier;
    return {};
}

Vector3 Vector(double x, double y, double z) { return {x, y, z}; }

class QtMotionSensors : public MotionSensors {
public:
    // An empty identifier leaves that sensor's pointer null. The identifiers are set before
    // start(), because Qt takes the backend from them when the sensor connects to it.
    QtMotionSensors(const QByteArray& accelerometer, const QByteArray& magnetometer, const QByteArray& rotation)
    {
        if (!accelerometer.isEmpty()) {
            accelerometer_ = std::make_unique<QAccelerometer>();
            accelerometer_->setIdentifier(accelerometer);
            // Gravity is what gives the attitude, so the device's own accelerations are kept in.
            accelerometer_->setAccelerationMode(QAccelerometer::Combined);
        }
        if (!magnetometer.isEmpty()) {
            magnetometer_ = std::make_unique<QMagnetometer>();
            magnetometer_->setIdentifier(magnetometer);
            // The Earth's field, without the device's own magnetism where the backend can tell.
            magnetometer_->setReturnGeoValues(true);
        }
        if (!rotation.isEmpty()) {
            rotation_ = std::make_unique<QRotationSensor>();
            rotation_->setIdentifier(rotation);
        }
    }

    bool hasAccelerometer() const override { return accelerometer_ != nullptr; }
    bool hasMagnetometer() const override { return magnetometer_ != nullptr; }
    bool hasRotationSensor() const override { return rotation_ != nullptr; }

    void start() override
    {
        // Missing sensors appear in the array as null and are skipped.
        for (QSensor* sensor : sensors())
            if (sensor) sensor->start();
        // Records that start() was called, not that a sensor has delivered a reading.
        active_ = true;
    }
    void stop() override
    {
        for (QSensor* sensor : sensors())
            if (sensor) sensor->stop();
        active_ = false;
    }
    bool active() const override { return active_; }

    std::optional<Vector3> acceleration() const override
    {
        const QAccelerometerReading* r = accelerometer_ ? accelerometer_->reading() : nullptr;
        // A timestamp of 0 means that no reading has arrived yet. Without this test the reading's
        // initial zeros would pass for a measurement. A missing sensor gives the same empty
        // result, so callers use hasAccelerometer() to tell the two apart.
        if (!r || r->timestamp() == 0) return std::nullopt;
        return Vector(r->x(), r->y(), r->z());
    }
    std::optional<Vector3> magneticField() const override
    {
        const QMagnetometerReading* r = magnetometer_ ? magnetometer_->reading() : nullptr;
        if (!r || r->timestamp() == 0) return std::nullopt;
        // The axes and units are passed on as Qt gives them, here and in the other two getters.
        return Vector(r->x(), r->y(), r->z());
    }
    std::optional<Vector3> rotation() const override
    {
        const QRotationReading* r = rotation_ ? rotation_->reading() : nullptr;
        if (!r || r->timestamp() == 0) return std::nullopt;
        return Vector(r->x(), r->y(), r->z());
    }

private:
    // The pointers are borrowed from the members below and are meant for use within one call.
    std::array<QSensor*, 3> sensors() const { return {accelerometer_.get(), magnetometer_.get(), rotation_.get()}; }

    std::unique_ptr<QAccelerometer> accelerometer_;
    std::unique_ptr<QMagnetometer> magnetometer_;
    std::unique_ptr<QRotationSensor> rotation_;
    bool active_ = false;
};

}  // namespace

std::unique_ptr<MotionSensors> MotionSensors::makeSystemSensors()
{
    QByteArray accelerometer = HardwareSensor(QAccelerometer::sensorType);
    QByteArray magnetometer = HardwareSensor(QMagnetometer::sensorType);
    const QByteArray rotation = HardwareSensor(QRotationSensor::sensorType);
    // A compass needs both gravity and the field; either alone gives no attitude.
    if (accelerometer.isEmpty() || magnetometer.isEmpty()) accelerometer = magnetometer = {};
    if (accelerometer.isEmpty() && rotation.isEmpty()) return nullptr;
    return std::make_unique<QtMotionSensors>(accelerometer, magnetometer, rotation);
}

void MotionSensors::setFactory(std::function<std::unique_ptr<MotionSensors>()> factory)
{
    // An empty function brings the system's sensors back.
    Factory() = std::move(factory);
}

// Without a factory the result is null on a machine that lacks usable sensors, so callers must
// test it.
std::unique_ptr<MotionSensors> MotionSensors::make() { return Factory() ? Factory()() : makeSystemSensors(); }

}  // namespace dev
