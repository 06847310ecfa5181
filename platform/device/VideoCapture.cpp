#include "VideoCapture.h"

#include <QCamera>
#include <QCameraDevice>
#include <QImage>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

#include <atomic>
#include <cstring>
#include <mutex>

namespace dev {

namespace {

class QtVideoCapture : public VideoCapture {
public:
    explicit QtVideoCapture(const QCameraDevice& device) : camera_(device)
    {
        session_.setCamera(&camera_);
        session_.setVideoSink(&sink_);
        QObject::connect(&sink_, &QVideoSink::videoFrameChanged, [this](const QVideoFrame& frame) {
            // A frame that comes while the previous one is still being handled is dropped.
            std::unique_lock<std::mutex> lock(handling_, std::try_to_lock);
            if (!lock.owns_lock() || !running_ || !handler_) return;
            int width = 0, height = 0;
            if (bgraPixels(frame, &pixels_, &width, &height)) handler_(pixels_.data(), width, height, width * 4);
        });
    }
    ~QtVideoCapture() override { stop(); }

    void start(FrameHandler handler) override
    {
        {
            std::lock_guard<std::mutex> lock(handling_);
            handler_ = std::move(handler);
        }
        running_ = true;
        camera_.start();
    }
    void stop() override
    {
        running_ = false;
        camera_.stop();
        // Waits for a frame being handled: after stop() the handler is never called.
        std::lock_guard<std::mutex> lock(handling_);
        handler_ = nullptr;
    }
    bool running() const override { return running_; }

private:
    QCamera camera_;
    QMediaCaptureSession session_;
    QVideoSink sink_;
    FrameHandler handler_;
    std::vector<uint8_t> pixels_;
    std::atomic<bool> running_{false};
    std::mutex handling_;
};

}  // namespace

std::unique_ptr<VideoCapture> VideoCapture::makeSystemCapture()
{
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    if (cameras.isEmpty()) return nullptr;
    for (const QCameraDevice& camera : cameras)
        if (camera.position() == QCameraDevice::BackFace) return std::make_unique<QtVideoCapture>(camera);
    return std::make_unique<QtVideoCapture>(QMediaDevices::defaultVideoInput());
}

bool VideoCapture::bgraPixels(const QVideoFrame& frame, std::vector<uint8_t>* pixels, int* width, int* height)
{
    if (!frame.isValid()) return false;
    // ARGB32 holds each pixel as one 32-bit word 0xAARRGGBB: blue, green, red, alpha in memory
    // on the little-endian machines this runs on.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "camera frames are read as little-endian words");
    const QImage image = frame.toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) return false;
    *width = image.width();
    *height = image.height();
    const size_t row = size_t(*width) * 4;
    pixels->resize(row * size_t(*height));
    for (int y = 0; y < *height; ++y) std::memcpy(pixels->data() + row * size_t(y), image.constScanLine(y), row);
    return true;
}

}  // namespace dev
