// A camera that delivers live frames of 32-bit BGRA pixels for the chart's camera mode. Frames
// arrive on the source's own thread (or the caller's, for a synthetic source) through the
// handler given to start().
#pragma once

#include <cstdint>
#include <functional>

namespace app {

class CameraSource {
public:
    using FrameHandler = std::function<void(const uint8_t* bgra, int width, int height, int bytesPerRow)>;
    virtual ~CameraSource() = default;
    // Whether the user let the program use the camera.
    virtual bool authorised() const { return true; }
    // Whether a rear-facing (or only) camera exists.
    virtual bool hasCamera() const = 0;
    // The active format's horizontal field of view, degrees.
    virtual double fieldOfView() const = 0;
    // Night mode on: the longest exposure at the highest ISO with the focus locked at the lens
    // position (0 near, 1 far) where the camera offers them; off: automatic exposure and focus.
    // Returns the exposure of one frame in seconds, 0 when the camera keeps automatic exposure.
    virtual double setNightExposure(bool /*on*/, float /*lensPosition*/) { return 0; }
    // The ISO of the frames (0: unknown), and the time between frames in seconds.
    virtual float iso() const { return 0; }
    virtual double frameInterval() const { return 1.0 / 30; }
    virtual void start(FrameHandler handler) = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
};

}  // namespace app
