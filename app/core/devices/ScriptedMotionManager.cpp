/*
 * Keeps the state its owner sets and times updates by the main run loop, counting from
 * construction until the first start.
 */
#include "ScriptedMotionManager.h"

#include "RunLoop.h"

namespace app {

ScriptedMotionManager::ScriptedMotionManager(bool compass, bool gyro)
    : compass_(compass), gyro_(gyro), started_(fnd::RunLoop::main().now())
{}

double ScriptedMotionManager::secondsRunning() const { return fnd::RunLoop::main().now() - started_; }

bool ScriptedMotionManager::offersReferenceFrame(MotionReferenceFrame frame) const
{
    switch (frame) {
    case MotionReferenceFrame::kArbitrary: return true;
    case MotionReferenceFrame::kMagneticNorth: return compass_;
    case MotionReferenceFrame::kTrueNorth: return offersTrueNorth_;
    }
    return false;
}

void ScriptedMotionManager::startDeviceMotionUpdates(MotionReferenceFrame frame)
{
    frame_ = frame;
    active_ = true;
    // Each start restarts the clock, even when updates are already active; stopping leaves it
    // running.
    started_ = fnd::RunLoop::main().now();
    ++starts_;
}

}  // namespace app
