// Live frames of the machine's camera (the rear one where the machine tells front from rear), or
// of a recorded video played in a loop, through Qt Multimedia, each handed over as 32-bit pixels
// in the byte order blue, green, red, alpha. Frames arrive on the thread the backend delivers them
// on. start() and stop() may be called from any thread: the Qt objects are driven on their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QVideoFrame;

namespace dev {

class VideoCapture {
public:
    using FrameHandler = std::function<void(const uint8_t* bgra, int width, int height, int bytesPerRow)>;
    virtual ~VideoCapture() = default;
    virtual void start(FrameHandler handler) = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
    // The field of view of the active format in degrees, 0 where the camera does not say.
    virtual double fieldOfView() const { return 0; }
    // Night mode on: the camera's longest manual exposure at its highest ISO with the focus held
    // at the lens position (0 near, 1 far), each where the camera offers it; off: automatic. The
    // exposure of a frame in seconds, 0 when the exposure stays automatic. The capture's thread.
    virtual double setNightExposure(bool /*on*/, float /*lensPosition*/) { return 0; }
    virtual float iso() const { return 0; }
    // Seconds between frames.
    virtual double frameInterval() const { return 1.0 / 30; }

    // The machine's camera, or null when it has none.
    static std::unique_ptr<VideoCapture> makeSystemCapture();
    // A recorded video file played in a loop, its frames delivered as a camera's are (the same
    // video sink); automatic exposure only.
    static std::unique_ptr<VideoCapture> makeFileCapture(const std::string& path);

    // A frame's pixels as blue, green, red, alpha bytes (rows of width x 4 bytes, back to back);
    // false for a frame that cannot be read.
    static bool bgraPixels(const QVideoFrame& frame, std::vector<uint8_t>* pixels, int* width, int* height);
};

}  // namespace dev
