// The engine's only ways back into the application. The engine declares these functions; the
// layers above it (application core and interface kit) define them, and engine tests link small
// definitions of their own.
#pragma once

#include <cstddef>

// Folders, written without a final "/" into the caller's buffer, bounded by size.
void GetAppBundleDirectory(char* buffer, size_t size);
void GetCachesDirectory(char* buffer, size_t size);
void GetDocumentsDirectory(char* buffer, size_t size);

// Asks the chart view to draw one more frame; callable from any thread.
void RequestChartRedraw();

// The phone camera's current frame for the camera view and the dock alignment.
double GetCameraImageFOV();
int GetCameraImageWidth();
int GetCameraImageHeight();
const unsigned char* GetCameraImageData();

// Translates an English engine text through the "CSkyClasses" string table of the current engine
// language. Never fails; the result stays valid until the current event has been handled, so
// callers copy it or use it at once.
const char* LocalizeEngineString(const char* text);
