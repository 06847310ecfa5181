// The engine's bridge for tests that need more than its defaults: folders under a temporary root,
// a count of redraw requests, a camera frame and a small in-memory translation table. A program
// built with TestBridge.cpp installs it before main.
#pragma once

#include <string>

namespace testbridge {

// Replaces the translations used by LocalizeEngineString for non-English engine languages.
void SetTranslation(const std::string& key, const std::string& value);
void ClearTranslations();

// Number of RequestChartRedraw calls so far.
int RedrawRequests();

// Root folder of the bundle, Documents and Caches folders reported to the engine.
void SetFolderRoot(const std::string& root);

// The camera frame reported to the engine (main thread only); no frame: 0, 0, 0, null.
void SetCameraFrame(double fovDegrees, int width, int height, const unsigned char* pixels);

}  // namespace testbridge
