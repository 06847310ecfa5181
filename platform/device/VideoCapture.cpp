#include "VideoCapture.h"

#include <QCamera>
#include <QCameraDevice>
#include <QImage>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QMetaObject>
#include <QThread>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>

namespace dev {

namespace {

// Runs work on the object's thread: at once when called there, else queued to it.
void OnObjectThread(QObject* object, std::function<void()> work)
{
    if (QThread::currentThread() == object->thread())
        work();
    else
        QMetaObject::invokeMethod(object, std::move(work), Qt::QueuedConnection);
}

// The frames of a video sink handed to the handler while running, each once.
class SinkFrames {
public:
    explicit SinkFrames(QVideoSink& sink)
    {
        QObject::connect(&sink, &QVideoSink::videoFrameChanged, [this](const QVideoFrame& frame) {
            // A frame that comes while the previous one is still being handled is dropped.
            std::unique_lock<std::mutex> lock(handling_, std::try_to_lock);
            if (!lock.owns_lock() || !running_ || !handler_) return;
            // A player gives its sink the frame it starts on again on each step of its start (three
            // or four times when the machine is busy): the same picture twice would count twice in a
            // stack, with its noise. A frame of the same start time as the last one handed is that
            // frame; a frame without a time always passes.
            const qint64 time = frame.startTime();
            if (time >= 0 && time == lastTime_) return;
            lastTime_ = time;
            int width = 0, height = 0;
            if (VideoCapture::bgraPixels(frame, &pixels_, &width, &height))
                handler_(pixels_.data(), width, height, width * 4);
        });
    }
    void start(VideoCapture::FrameHandler handler)
    {
        {
            std::lock_guard<std::mutex> lock(handling_);
            handler_ = std::move(handler);
            lastTime_ = -1;
        }
        running_ = true;
    }
    void stop()
    {
        running_ = false;
        // Waits for a frame being handled: after stop() the handler is never called.
        std::lock_guard<std::mutex> lock(handling_);
        handler_ = nullptr;
    }
    bool running() const { return running_; }

private:
    VideoCapture::FrameHandler handler_;
    std::vector<uint8_t> pixels_;
    qint64 lastTime_ = -1;  // of the last frame handed
    std::atomic<bool> running_{false};
    std::mutex handling_;
};

class QtVideoCapture : public VideoCapture {
public:
    explicit QtVideoCapture(const QCameraDevice& device) : camera_(device), frames_(sink_)
    {
        session_.setCamera(&camera_);
        session_.setVideoSink(&sink_);
    }
    // On the thread that made it.
    ~QtVideoCapture() override
    {
        QObject::disconnect(&sink_, nullptr, nullptr, nullptr);
        frames_.stop();
        camera_.stop();
    }

    void start(FrameHandler handler) override
    {
        frames_.start(std::move(handler));
        OnObjectThread(&camera_, [this] { camera_.start(); });
    }
    void stop() override
    {
        OnObjectThread(&camera_, [this] { camera_.stop(); });
        frames_.stop();
    }
    bool running() const override { return frames_.running(); }

    double setNightExposure(bool on, float lensPosition) override
    {
        const QCamera::Features features = camera_.supportedFeatures();
        if (!on) {
            if (camera_.isFocusModeSupported(QCamera::FocusModeAuto)) camera_.setFocusMode(QCamera::FocusModeAuto);
            camera_.setExposureMode(QCamera::ExposureAuto);
            camera_.setAutoExposureTime();
            camera_.setAutoIsoSensitivity();
            return 0;
        }
        if (camera_.isFocusModeSupported(QCamera::FocusModeManual) && (features & QCamera::Feature::FocusDistance)) {
            camera_.setFocusMode(QCamera::FocusModeManual);
            camera_.setFocusDistance(lensPosition);
        }
        if (features & QCamera::Feature::IsoSensitivity)
            camera_.setManualIsoSensitivity(camera_.maximumIsoSensitivity());
        if (!camera_.isExposureModeSupported(QCamera::ExposureManual) ||
            !(features & QCamera::Feature::ManualExposureTime) || !(camera_.maximumExposureTime() > 0))
            return 0;
        camera_.setExposureMode(QCamera::ExposureManual);
        camera_.setManualExposureTime(camera_.maximumExposureTime());
        return camera_.maximumExposureTime();
    }
    float iso() const override { return float(camera_.isoSensitivity()); }
    double frameInterval() const override
    {
        const float rate = camera_.cameraFormat().maxFrameRate();
        return rate > 0 ? 1.0 / rate : 1.0 / 30;
    }

private:
    QCamera camera_;
    QMediaCaptureSession session_;
    QVideoSink sink_;
    SinkFrames frames_;
};

class FileVideoCapture : public VideoCapture {
public:
    explicit FileVideoCapture(const std::string& path) : frames_(sink_)
    {
        player_.setVideoSink(&sink_);
        source_ = QUrl::fromLocalFile(QString::fromStdString(path));
        player_.setSource(source_);
        // Played again from the start at its end (the players' own looping does not restart
        // every backend), and after a stream error, a few times in a row at most.
        QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, &player_,
                         [this](QMediaPlayer::MediaStatus status) {
                             if (status == QMediaPlayer::BufferedMedia) restarts_ = 0;
                             const bool failed = status == QMediaPlayer::InvalidMedia;
                             if ((status != QMediaPlayer::EndOfMedia && !failed) || !frames_.running()) return;
                             if (failed && ++restarts_ > kMaximumRestarts) return;
                             if (failed) player_.setSource(source_);
                             player_.setPosition(0);
                             player_.play();
                         });
    }
    ~FileVideoCapture() override
    {
        QObject::disconnect(&sink_, nullptr, nullptr, nullptr);
        frames_.stop();
        player_.stop();
    }

    void start(FrameHandler handler) override
    {
        frames_.start(std::move(handler));
        OnObjectThread(&player_, [this] { player_.play(); });
    }
    void stop() override
    {
        OnObjectThread(&player_, [this] { player_.stop(); });
        frames_.stop();
    }
    bool running() const override { return frames_.running(); }
    double frameInterval() const override
    {
        const double rate = player_.metaData().value(QMediaMetaData::VideoFrameRate).toDouble();
        return rate > 0 ? 1.0 / rate : 1.0 / 30;
    }

private:
    static constexpr int kMaximumRestarts = 3;
    QMediaPlayer player_;
    QVideoSink sink_;
    SinkFrames frames_;
    QUrl source_;
    int restarts_ = 0;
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

std::unique_ptr<VideoCapture> VideoCapture::makeFileCapture(const std::string& path)
{
    return std::make_unique<FileVideoCapture>(path);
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
