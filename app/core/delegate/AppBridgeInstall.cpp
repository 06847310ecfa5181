// Compiled into every program that links the application core (an interface source of its
// library), so that the engine finds the application's folders, frame requests and camera frame
// from the start, before main and before any engine thread.
#include "AppBridge.h"

namespace {
const bool gAppBridgeInstalled = (app::InstallEngineBridge(), true);
}  // namespace
