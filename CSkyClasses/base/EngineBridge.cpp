#include "EngineBridge.h"

namespace {

void NoFolder(char* buffer, size_t size)
{
    if (buffer && size > 0) buffer[0] = '\0';
}

EngineBridge DefaultBridge()
{
    EngineBridge bridge;
    bridge.appBundleDirectory = NoFolder;
    bridge.cachesDirectory = NoFolder;
    bridge.documentsDirectory = NoFolder;
    bridge.requestChartRedraw = [] {};
    bridge.cameraImageFOV = [] { return 0.0; };
    bridge.cameraImageWidth = [] { return 0; };
    bridge.cameraImageHeight = [] { return 0; };
    bridge.cameraImageData = []() -> const unsigned char* { return nullptr; };
    bridge.localizeString = [](const char* text) { return text; };
    return bridge;
}

// Made on first use, so that an installer running among the program's static initialisers finds
// it ready.
EngineBridge& Bridge()
{
    static EngineBridge bridge = DefaultBridge();
    return bridge;
}

template <typename F>
void Take(F& to, const F& from)
{
    if (from) to = from;
}

}  // namespace

void InstallEngineBridge(const EngineBridge& bridge)
{
    EngineBridge& current = Bridge();
    Take(current.appBundleDirectory, bridge.appBundleDirectory);
    Take(current.cachesDirectory, bridge.cachesDirectory);
    Take(current.documentsDirectory, bridge.documentsDirectory);
    Take(current.requestChartRedraw, bridge.requestChartRedraw);
    Take(current.cameraImageFOV, bridge.cameraImageFOV);
    Take(current.cameraImageWidth, bridge.cameraImageWidth);
    Take(current.cameraImageHeight, bridge.cameraImageHeight);
    Take(current.cameraImageData, bridge.cameraImageData);
    Take(current.localizeString, bridge.localizeString);
}

void ResetEngineBridge() { Bridge() = DefaultBridge(); }

void GetAppBundleDirectory(char* buffer, size_t size) { Bridge().appBundleDirectory(buffer, size); }
void GetCachesDirectory(char* buffer, size_t size) { Bridge().cachesDirectory(buffer, size); }
void GetDocumentsDirectory(char* buffer, size_t size) { Bridge().documentsDirectory(buffer, size); }
void RequestChartRedraw() { Bridge().requestChartRedraw(); }
double GetCameraImageFOV() { return Bridge().cameraImageFOV(); }
int GetCameraImageWidth() { return Bridge().cameraImageWidth(); }
int GetCameraImageHeight() { return Bridge().cameraImageHeight(); }
const unsigned char* GetCameraImageData() { return Bridge().cameraImageData(); }
const char* LocalizeEngineString(const char* text) { return Bridge().localizeString(text); }
