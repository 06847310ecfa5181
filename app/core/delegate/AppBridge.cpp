// The application's side of the engine bridge: folders, frame requests and the camera frame.
#include "AppBridge.h"

#include "ChartState.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "EngineBridge.h"
#include "EngineStrings.h"
#include "EngineTranslation.h"
#include "Paths.h"

#include <atomic>
#include <cstring>
#include <filesystem>

namespace {
char gExecutablePath[256] = "";
// The data folder of an installed program, empty in the build tree.
char gInstalledDataFolder[256] = "";
std::atomic<app::ChartView*> gChartView{nullptr};

// An installed program lies in <prefix>/bin with its data in <prefix>/share/zenithara; in the
// build tree the data lie beside the executable. The installed folder, or nothing.
std::string InstalledDataFolder(const char* executable)
{
    const std::filesystem::path folder = std::filesystem::path(executable).parent_path();
    if (folder.filename() != "bin") return {};
    std::error_code error;
    if (std::filesystem::exists(folder / "SkyData", error)) return {};
    const std::filesystem::path data = folder.parent_path() / "share" / "zenithara";
    if (!std::filesystem::is_directory(data / "SkyData", error)) return {};
    return data.lexically_normal().string();
}
}  // namespace

namespace app {

void SetExecutablePath(const char* path)
{
    SafeStrCopy(gExecutablePath, path ? path : "", sizeof gExecutablePath);
    // Installed, the interface's resources (help pages, string tables, sounds) share the data
    // folder with the sky data; in the build tree they stay in the source tree's resources.
    const std::string installed = InstalledDataFolder(gExecutablePath);
    SafeStrCopy(gInstalledDataFolder, installed.c_str(), sizeof gInstalledDataFolder);
    if (!installed.empty()) {
        fnd::Paths::setBundleDirectory(installed);
        kit::SetStringTablesFolder(installed);
    }
}

void SetCurrentChartView(ChartView* view) { gChartView = view; }

}  // namespace app

namespace {

void AppBundleDirectory(char* buffer, size_t size)
{
    if (!buffer || size == 0) return;
    if (gInstalledDataFolder[0]) {
        SafeStrCopy(buffer, gInstalledDataFolder, size);
        return;
    }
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

void CachesDirectory(char* buffer, size_t size)
{
    if (buffer && size) SafeStrCopy(buffer, fnd::Paths::cachesDirectory().c_str(), size);
}

void DocumentsDirectory(char* buffer, size_t size)
{
    if (buffer && size) SafeStrCopy(buffer, fnd::Paths::documentsDirectory().c_str(), size);
}

void ChartRedraw()
{
    if (app::ChartView* view = gChartView.load()) view->state().requestFrame();
}

// The camera mode's last processed frame; the chart reads it while drawing, under the chart
// view's drawing lock, which the capture side also takes.
const app::CameraFrame* CurrentCameraFrame()
{
    const app::ChartView* view = gChartView.load();
    const app::ChartViewController* controller = view ? view->chartViewController() : nullptr;
    return controller && controller->isARMode() ? &controller->cameraFrame() : nullptr;
}

double CameraImageFOV()
{
    const app::CameraFrame* f = CurrentCameraFrame();
    return f ? f->fieldOfView() : 0.0;
}
int CameraImageWidth()
{
    const app::CameraFrame* f = CurrentCameraFrame();
    return f ? f->width() : 0;
}
int CameraImageHeight()
{
    const app::CameraFrame* f = CurrentCameraFrame();
    return f ? f->height() : 0;
}
const unsigned char* CameraImageData()
{
    const app::CameraFrame* f = CurrentCameraFrame();
    return f ? f->data() : nullptr;
}

}  // namespace

namespace app {

void InstallEngineBridge()
{
    EngineBridge bridge;
    bridge.appBundleDirectory = AppBundleDirectory;
    bridge.cachesDirectory = CachesDirectory;
    bridge.documentsDirectory = DocumentsDirectory;
    bridge.requestChartRedraw = ChartRedraw;
    bridge.cameraImageFOV = CameraImageFOV;
    bridge.cameraImageWidth = CameraImageWidth;
    bridge.cameraImageHeight = CameraImageHeight;
    bridge.cameraImageData = CameraImageData;
    ::InstallEngineBridge(bridge);
}

}  // namespace app
