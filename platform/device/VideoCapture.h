// Live frames of the machine's camera (the rear one where the machine tells front from rear)
// through Qt Multimedia, each handed over as 32-bit pixels in the byte order blue, green, red,
// alpha. Frames arrive on the thread the camera's backend delivers them on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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

    // The machine's camera, or null when it has none.
    static std::unique_ptr<VideoCapture> makeSystemCapture();

    // A frame's pixels as blue, green, red, alpha bytes (rows of width x 4 bytes, back to back);
    // false for a frame that cannot be read.
    static bool bgraPixels(const QVideoFrame& frame, std::vector<uint8_t>* pixels, int* width, int* height);
};

}  // namespace dev
