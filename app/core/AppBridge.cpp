// The functions through which the engine reaches back into the application: folders, frame
// requests and the camera frame.
#include "AppBridge.h"

#include "ChartViewController.h"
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
    // An executable named without a folder (started from its own folder, or a relative path
    // made from there) lies in the current folder: its name is no folder of the bundle.
    if (gExecutablePath[0] && !std::strchr(gExecutablePath, '/')) {
        SafeStrCopy(buffer, ".", size);
        return;
    }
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

// The camera mode's last processed frame; the chart reads it while drawing, under the chart
// view's drawing lock, which the capture side also takes.
namespace {
const app::CameraFrame* CurrentCameraFrame()
{
    app::ChartViewController* controller = app::ChartViewController::currentController();
    return controller && controller->isARMode() ? &controller->cameraFrame() : nullptr;
}
}  // namespace

double GetCameraImageFOV()
{
    const app::CameraFrame* f = CurrentCameraFrame();
    return f ? f->fieldOfView() : 0.0;
}
int GetCameraImageWidth()
{
    const app::CameraFrame* f = CurrentCameraFrame();
    return f ? f->width() : 0;
}
int GetCameraImageHeight()
{
    const app::CameraFrame* f = CurrentCameraFrame();
    return f ? f->height() : 0;
}
const unsigned char* GetCameraImageData()
{
    const app::CameraFrame* f = CurrentCameraFrame();
    return f ? f->data() : nullptr;
}
