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
    // Offers the arbitrary frame, the magnetic-north one with a compass and the true-north one
    // when set; starting and stopping only record the frame and the count of starts.
    bool offersReferenceFrame(MotionReferenceFrame frame) const override;
    void startDeviceMotionUpdates(MotionReferenceFrame frame) override;
    void stopDeviceMotionUpdates() override { active_ = false; }
    bool isDeviceMotionActive() const override { return active_; }

    void setOffersTrueNorth(bool on) { offersTrueNorth_ = on; }
    MotionReferenceFrame referenceFrame() const { return frame_; }
    int starts() const { return starts_; }

    void setAttitude(const DeviceAttitude& attitude) { attitude_ = attitude; }
    void clearAttitude() { attitude_.reset(); }
    void setReferenceIsMagneticNorth(bool on) { magneticNorth_ = on; }

private:
    bool compass_, gyro_;
    bool magneticNorth_ = false;
    bool offersTrueNorth_ = false;
    bool active_ = false;
    MotionReferenceFrame frame_ = MotionReferenceFrame::kArbitrary;
    int starts_ = 0;
    double started_;
    std::optional<DeviceAttitude> attitude_;
};

}  // namespace app
