#include "TestBridge.h"

#include "EngineBridge.h"
#include "EngineStrings.h"
#include "TemporaryPaths.h"

#include <atomic>
#include <map>
#include <mutex>

namespace {
std::mutex gMutex;
std::map<std::string, std::string> gTranslations;
// The folders' root, "zenithara-test" in the temporary folder until a test sets one.
std::string gRoot;
std::atomic<int> gRedraws{0};
thread_local std::string gLastTranslation;
// The camera frame the bridge reports: field of view (degrees), size and BGRA pixels.
double gCameraFOV = 0.0;
int gCameraWidth = 0, gCameraHeight = 0;
const unsigned char* gCameraPixels = nullptr;

void WriteFolder(char* buffer, size_t size, const char* leaf)
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (gRoot.empty()) gRoot = testpaths::TemporaryPath("zenithara-test");
    SafeStrCopy(buffer, (gRoot + "/" + leaf).c_str(), size);
}
}  // namespace

namespace testbridge {
void SetTranslation(const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gTranslations[key] = value;
}
void ClearTranslations()
{
    std::lock_guard<std::mutex> lock(gMutex);
    gTranslations.clear();
}
int RedrawRequests() { return gRedraws.load(); }
void SetFolderRoot(const std::string& root)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gRoot = root;
}
void SetCameraFrame(double fovDegrees, int width, int height, const unsigned char* pixels)
{
    gCameraFOV = fovDegrees;
    gCameraWidth = width;
    gCameraHeight = height;
    gCameraPixels = pixels;
}
}  // namespace testbridge

namespace {

const char* Translate(const char* text)
{
    if (GetEngineLanguage() == 0 || !text || !*text) return text;
    std::lock_guard<std::mutex> lock(gMutex);
    auto found = gTranslations.find(text);
    if (found == gTranslations.end()) return text;
    gLastTranslation = found->second;
    return gLastTranslation.c_str();
}

EngineBridge TestEngineBridge()
{
    EngineBridge bridge;
    bridge.appBundleDirectory = [](char* buffer, size_t size) { WriteFolder(buffer, size, "Bundle"); };
    bridge.cachesDirectory = [](char* buffer, size_t size) { WriteFolder(buffer, size, "Caches"); };
    bridge.documentsDirectory = [](char* buffer, size_t size) { WriteFolder(buffer, size, "Documents"); };
    bridge.requestChartRedraw = [] { ++gRedraws; };
    bridge.cameraImageFOV = [] { return gCameraFOV; };
    bridge.cameraImageWidth = [] { return gCameraWidth; };
    bridge.cameraImageHeight = [] { return gCameraHeight; };
    bridge.cameraImageData = [] { return gCameraPixels; };
    bridge.localizeString = Translate;
    return bridge;
}

// Installed before main in every program built with this file.
const bool gTestBridgeInstalled = (InstallEngineBridge(TestEngineBridge()), true);

}  // namespace
