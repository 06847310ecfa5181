// The motion manager of a machine with motion sensors: with an accelerometer and a magnetometer
// it is a compass (the attitude from gravity and the Earth's field, x toward magnetic north);
// with only a fused rotation sensor it is a gyroscope (the attitude in the sensor's own frame,
// whose horizontal zero direction is arbitrary). The sensors run while device-motion updates
// are started and give no attitude while stopped; the clock of secondsRunning is the main run
// loop's.
#pragma once

#include "MotionManager.h"
#include "MotionSensors.h"

#include <memory>

namespace app {

class SensorMotionManager : public MotionManager {
public:
    explicit SensorMotionManager(std::unique_ptr<dev::MotionSensors> sensors);
    ~SensorMotionManager() override;

    // The machine's manager, or null when it has no sensors that give an attitude.
    static std::unique_ptr<SensorMotionManager> makeForMachine();

    bool hasCompass() const override;
    bool hasGyro() const override;
    std::optional<DeviceAttitude> attitude() const override;
    // No declination is known here, so a compass's north is the magnetic one.
    bool referenceIsMagneticNorth() const override { return hasCompass(); }
    double secondsRunning() const override;
    // A compass gives the magnetic-north frame, any sensor the arbitrary one; with no declination
    // known the true-north frame is never offered.
    bool offersReferenceFrame(MotionReferenceFrame frame) const override;
    void startDeviceMotionUpdates(MotionReferenceFrame frame) override;
    void stopDeviceMotionUpdates() override;
    bool isDeviceMotionActive() const override { return active_; }

    // Rows are the device axes in the north-west-up frame; none when the two vectors are zero or
    // parallel (no horizontal direction can be told).
    static std::optional<DeviceAttitude> attitudeFromGravityAndField(const dev::Vector3& gravity,
                                                                     const dev::Vector3& field);
    static DeviceAttitude attitudeFromRotation(const dev::Vector3& degrees);

private:
    std::unique_ptr<dev::MotionSensors> sensors_;
    double started_;
    bool active_ = false;
};

}  // namespace app
