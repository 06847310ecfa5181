/*
 * Remembers the main run loop's time at construction and reports the seconds passed since then as
 * the running time.
 */
#include "ScriptedMotionManager.h"

#include "RunLoop.h"

namespace app {

ScriptedMotionManager::ScriptedMotionManager(bool compass, bool gyro)
    : compass_(compass), gyro_(gyro), started_(fnd::RunLoop::main().now())
{}

double ScriptedMotionManager::secondsRunning() const { return fnd::RunLoop::main().now() - started_; }

}  // namespace app
