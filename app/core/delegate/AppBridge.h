// The application's side of the engine bridge: the executable path that the bundle folder is
// derived from, and the chart view that frame requests go to.
#pragma once

#include "ChartView.h"

namespace app {

// Kept in a 256-byte buffer: a longer path is cut to 255 characters.
void SetExecutablePath(const char* path);
void SetCurrentChartView(ChartView* view);
// Installs the folders, frame requests and camera frame above into the engine's bridge. Every
// program over the application core does so before main (AppBridgeInstall.cpp).
void InstallEngineBridge();

}  // namespace app
