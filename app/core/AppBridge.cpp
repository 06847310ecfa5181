// The functions through which the engine reaches back into the application: folders, frame
// requests and the camera frame.
#include "AppBridge.h"

#include "EngineBridge.h"
#include "EngineStrings.h"
#include "Paths.h"

#include <atomic>
#include <cstring>

namespace {
char gExecutablePath[256] = "";
std::atomic<app::ChartView*> gChartView{nullptr};
}  // namespace

namespace app {

void SetExecutablePath(const char* path) { SafeStrCopy(gExecutablePath, path ? path : "", sizeof gExecutablePath); }

void SetCurrentChartView(ChartView* view) { gChartView = view; }

}  // namespace app

void GetAppBundleDirectory(char* buffer, size_t size)
{
    if (!buffer || size == 0) return;
    SafeStrCopy(buffer, gExecutablePath, size);
    // Cut the last path component; a "/" at index 0 stays.
    for (size_t i = std::strlen(buffer); i-- > 1;) {
        if (buffer[i] == '/') {
            buffer[i] = '\0';
            break;
        }
    }
}

void GetCachesDirectory(char* buffer, size_t size)
{
    if (buffer && size) SafeStrCopy(buffer, fnd::Paths::cachesDirectory().c_str(), size);
}

void GetDocumentsDirectory(char* buffer, size_t size)
{
    if (buffer && size) SafeStrCopy(buffer, fnd::Paths::documentsDirectory().c_str(), size);
}

void RequestChartRedraw()
{
    if (app::ChartView* view = gChartView.load()) view->setNeedsDisplay();
}

// No camera mode exists yet: no frame has been captured.
double GetCameraImageFOV() { return 0.0; }
int GetCameraImageWidth() { return 0; }
int GetCameraImageHeight() { return 0; }
const unsigned char* GetCameraImageData() { return nullptr; }
