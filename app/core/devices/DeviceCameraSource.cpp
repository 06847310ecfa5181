/*
 * Wraps a system or file capture in a camera source that owns it; the factories only choose the
 * capture, and the source forwards its calls.
 */
#include "DeviceCameraSource.h"

namespace app {

std::unique_ptr<DeviceCameraSource> DeviceCameraSource::makeForMachine()
{
    std::unique_ptr<dev::VideoCapture> capture = dev::VideoCapture::makeSystemCapture();
    if (!capture) return nullptr;
    return std::make_unique<DeviceCameraSource>(std::move(capture));
}

std::unique_ptr<DeviceCameraSource> DeviceCameraSource::makeForVideoFile(const std::string& path)
{
    return std::make_unique<DeviceCameraSource>(dev::VideoCapture::makeFileCapture(path));
}

}  // namespace app
