// A motion manager whose sensors and readings are set by its owner: the stand-in for a device's
// sensors where readings are replayed (tests, demonstrations). Its clock is the main run loop's.
#pragma once

#include "MotionManager.h"

namespace app {

class ScriptedMotionManager : public MotionManager {
public:
    ScriptedMotionManager(bool compass, bool gyro);

    bool hasCompass() const override { return compass_; }
    bool hasGyro() const override { return gyro_; }
    std::optional<DeviceAttitude> attitude() const override { return attitude_; }
    bool referenceIsMagneticNorth() const override { return magneticNorth_; }
    double secondsRunning() const override;

    void setAttitude(const DeviceAttitude& attitude) { attitude_ = attitude; }
    void clearAttitude() { attitude_.reset(); }
    void setReferenceIsMagneticNorth(bool on) { magneticNorth_ = on; }

private:
    bool compass_, gyro_;
    bool magneticNorth_ = false;
    double started_;
    std::optional<DeviceAttitude> attitude_;
};

}  // namespace app
