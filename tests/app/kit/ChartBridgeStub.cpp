// The application's side of the engine's calls, as far as the chart over the kit tests' small
// sky needs it: no folders of files, no redraws, no camera picture. The kit itself provides the
// engine's text translation.
#include "EngineBridge.h"

#include <cstddef>

namespace {

void NoFolder(char* buffer, size_t size)
{
    if (size > 0) buffer[0] = '\0';
}

}  // namespace

void GetAppBundleDirectory(char* buffer, size_t size) { NoFolder(buffer, size); }
void GetCachesDirectory(char* buffer, size_t size) { NoFolder(buffer, size); }
void GetDocumentsDirectory(char* buffer, size_t size) { NoFolder(buffer, size); }
void RequestChartRedraw() {}
double GetCameraImageFOV() { return 0; }
int GetCameraImageWidth() { return 0; }
int GetCameraImageHeight() { return 0; }
const unsigned char* GetCameraImageData() { return nullptr; }
