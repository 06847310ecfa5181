// The engine's only ways back into the application. The engine calls the free functions below;
// what they do is an EngineBridge that the application installs once at start, before any engine
// thread runs. A part the application leaves empty keeps the engine's own default, which needs
// nothing above the engine: no folders (empty texts), no redraw requests, no camera frame and
// English texts. The engine's tests and benchmarks run on those defaults or on a bridge of
// their own.
#pragma once

#include <cstddef>
#include <functional>

struct EngineBridge {
    // Folders, written without a final "/" into the caller's buffer, bounded by size.
    std::function<void(char* buffer, size_t size)> appBundleDirectory;
    std::function<void(char* buffer, size_t size)> cachesDirectory;
    std::function<void(char* buffer, size_t size)> documentsDirectory;
    // Asks the chart view to draw one more frame; called from any thread.
    std::function<void()> requestChartRedraw;
    // The phone camera's current frame: field of view (degrees), size and pixels.
    std::function<double()> cameraImageFOV;
    std::function<int()> cameraImageWidth;
    std::function<int()> cameraImageHeight;
    std::function<const unsigned char*()> cameraImageData;
    // The translation of an English engine text (see LocalizeEngineString).
    std::function<const char*(const char* text)> localizeString;
};

// Takes every part of the bridge that is set, keeping the current one for a part that is empty,
// so that the layers above the engine may each install what they provide. Not thread-safe: call
// it at start, before the engine's functions are used on other threads.
void InstallEngineBridge(const EngineBridge& bridge);
// Back to the engine's defaults.
void ResetEngineBridge();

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
