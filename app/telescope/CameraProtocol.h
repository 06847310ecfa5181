// What a camera or imager connection offers the screens: start-up and shutdown, capture, its
// state (numbered as ConnectedCamera names them) and texts for the interface. The optional
// operations are answered only by cameras that say so through respondsTo.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <Error.h>

namespace app {

class CameraProtocol {
public:
    // The start-up callback, called once with an error or none.
    using StartupCallback = std::function<void(const fnd::Error* error)>;
    // Done callbacks of capture operations: success and the error when there is one.
    using DoneCallback = std::function<void(bool success, const fnd::Error* error)>;
    // The camera's state changed (the new state).
    using StatusCallback = std::function<void(int32_t state)>;
    // A new image: its identifier on the device, or a local path.
    using ImageCallback = std::function<void(const std::string& image)>;

    enum class Optional {
        pauseCapture,
        resumeCapture,
        takeSnapshot,
        endCapture,
        cancelCapture,
        astrometrySolve,
        setCameraImageSolveCallback,
        stackCount,
        exposureTimeInSecs,
    };

    virtual ~CameraProtocol() = default;

    virtual bool isConnected() const = 0;
    virtual void startupShowingFeedback_callback(bool showFeedback, StartupCallback callback) = 0;
    virtual void shutdown() = 0;
    virtual void beginCapture(DoneCallback done) = 0;
    virtual void cancelBusyOperation(DoneCallback done) = 0;
    virtual void setCameraStatusCallback(StatusCallback callback) = 0;
    virtual void setCameraImageCallback(ImageCallback callback) = 0;
    virtual int32_t state() const = 0;
    virtual std::string nameForUI() const = 0;
    virtual std::string busyStatusForUI() const = 0;
    virtual bool canResumeCapture() const = 0;
    virtual bool canAstrometrySolve() const = 0;

    // Whether the camera offers an optional operation; none by default.
    virtual bool respondsTo(Optional) const { return false; }
    virtual void pauseCapture(DoneCallback done) { unsupported(done); }
    virtual void resumeCapture(DoneCallback done) { unsupported(done); }
    virtual void takeSnapshot(DoneCallback done) { unsupported(done); }
    virtual void endCapture(DoneCallback done) { unsupported(done); }
    virtual void cancelCapture(DoneCallback done) { unsupported(done); }
    virtual void astrometrySolveWithApproximageRA_dec_focalLength(double, double, double) {}
    virtual void setCameraImageSolveCallback(ImageCallback) {}
    virtual int32_t stackCount() const { return 0; }
    virtual float exposureTimeInSecs() const { return 0; }

private:
    static void unsupported(const DoneCallback& done)
    {
        if (!done) return;
        const fnd::Error error{"ConnectedCamera", -1, "The camera does not offer this operation.", {}};
        done(false, &error);
    }
};

}  // namespace app
