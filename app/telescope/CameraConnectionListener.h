// What a screen that shows the camera connection hears from the camera session: opening, opened,
// failed with an error, closed (for the background only or fully). Every call comes on the main
// thread.
#pragma once

#include <Error.h>

namespace app {

class CameraConnectionListener {
public:
    virtual ~CameraConnectionListener() = default;
    virtual void cameraConnectionOpening() = 0;
    virtual void cameraConnectionOpened() = 0;
    virtual void cameraConnectionFailedWithError(const fnd::Error& error) = 0;
    virtual void cameraConnectionClosed(bool backgroundOnly) = 0;
};

}  // namespace app
