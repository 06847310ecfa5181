// The phone-dock engine: the phone sits in a dock on a manually pointed telescope, its camera
// looks at the sky beside the tube through the dock's mirror, and the engine finds where the
// telescope points by stacking and plate-solving camera frames, then follows every move of the
// telescope through the phone's motion sensors.
//
// Capture. The camera is configured, started and stopped on the serial "session queue". Frames
// arrive on the camera's thread; while a capture runs (status 2) each one is copied and summed on
// the serial "captureQueue" (a frame that comes while the previous one is still waiting there is
// dropped). The sums are 32-bit per byte and the stacked image is their mean, so any number of
// frames (a stack takes at most 600) neither saturates nor overflows. The stacked image is the
// frame reflected about its anti-diagonal (the dock's mirror undone): frame height pixels wide and
// frame width pixels tall, 32-bit BGRA. In night mode the stack is then solved, still on the
// capture queue.
//
// Night mode asks the camera for its longest exposure at its highest ISO with the focus locked;
// a camera that offers no manual exposure delivers automatic frames of about a frame time, and
// the stack reaches the total exposure of 2 s with that many more of them.
//
// Alignment. A solve fixes where the telescope pointed (its pixel is the image centre moved by
// the calibration offsets, x right and y down as measured on the stacked image) and how the phone
// sits on the telescope (the calibration). Motion updates (main thread) turn the attitude into the
// telescope's place, sync the telescope there (through the link, while the dock's telescope is
// open), move the chart's reticle, colour the marker and start new captures when the telescope
// moved far or the solution is old.
//
// Threads and locks: the stack lock serialises stacking, a new stack, the start of a capture and
// night-mode changes; the alignment lock guards the solved image, the calibration and the attitude,
// which the solve publishes by a swap (the image is shared, so a reader's copy is never freed
// under it). The status is atomic. The pause after a failed solve holds neither lock.
#pragma once

#include "CameraSource.h"
#include "SkyConstants.h"
#include "SkyMath.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CSkyMechanics;
class CTelescope;
struct A3Image;

namespace fnd {
class DispatchQueue;
class UserDefaults;
}  // namespace fnd

namespace app {

// A stacked image: width x height pixels of blue, green, red, alpha, rows width x 4 bytes.
struct CradloStackedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// What the engine needs of the chart and its screen. Every call comes on the main thread; the
// defaults do nothing (no chart).
class CradloChartLink {
public:
    virtual ~CradloChartLink() = default;
    // The dock screen shows the camera (calibration): frames are only shown, never solved.
    virtual bool cameraViewVisible() const { return false; }
    // The Sun's altitude at the chart's place and time (radians).
    virtual double sunAltitude() const { return -kHalfPiFull; }
    virtual bool chartPanning() const { return false; }
    // The reticle: the telescope's J2000 position (unknown: infinite), and whether the chart was
    // told one before.
    virtual void setTelescopePosition(double /*ra*/, double /*dec*/) {}
    virtual void panToTelescope() {}
    virtual bool lockedOnTelescope() const { return false; }
    virtual void centreOnTelescope(double /*displayRotation*/) {}
    // Selects the first highlighted object within the radius of the J2000 position; true when one
    // was selected. The selected object's J2000 position, false when nothing is selected.
    virtual bool selectHighlightedObject(double /*ra*/, double /*dec*/, double /*radius*/) { return false; }
    virtual bool selectedObject(double* /*ra*/, double* /*dec*/) const { return false; }
    // The reticle's colour and flags, push-to guidance, and the end of a motion update.
    virtual void setTelescopeMarker(float /*red*/, float /*green*/, float /*blue*/, bool /*onTarget*/,
                                    bool /*positionKnown*/)
    {}
    virtual void setPushToGuidance(bool /*on*/) {}
    virtual int theme() const { return 0; }
    virtual void centreChanged() {}
    // Status texts and the new stacked image for the dock screen.
    virtual void showStatus(const std::string& /*text*/) {}
    virtual void stackedImageChanged(std::shared_ptr<const CradloStackedImage> /*image*/, bool /*first*/) {}
    // Connect the telescope when the dock screen asked for it (end of camera set-up).
    virtual void connectTelescopeIfNeeded() {}
    // Stop the chart screen's compass or gyroscope mode.
    virtual void stopCompassOrGyro() {}
    // The camera set-up's alerts (permission refused, configuration failed).
    virtual void showAlert(const std::string& /*title*/, const std::string& /*message*/) {}
};

class CradloCameraUtility {
public:
    enum Status : int32_t { kIdle = 0, kConfiguring = 1, kCapturing = 2, kSolving = 3 };
    enum SetupResult : int64_t { kSetupSuccess = 0, kNotAuthorised = 1, kConfigurationFailed = 2 };

    // The sky (place, time, database) and the chart link are borrowed; the telescope (its field
    // indicators) may be null. syncTelescope carries a J2000 position to the dock's telescope.
    // The utility keeps its switches and the calibration in the settings store it is given.
    CradloCameraUtility(CSkyMechanics& sky, CradloChartLink& chart, CTelescope* telescope, fnd::UserDefaults& defaults);
    ~CradloCameraUtility();
    CradloCameraUtility(const CradloCameraUtility&) = delete;
    CradloCameraUtility& operator=(const CradloCameraUtility&) = delete;

    // --- Seams ------------------------------------------------------------------------------
    void setSyncTelescope(std::function<void(double ra, double dec)> sync) { syncTelescope_ = std::move(sync); }
    // The pause after a failed solve (default: the capture queue sleeps the seconds).
    void setFailurePause(std::function<void(double seconds)> pause) { failurePause_ = std::move(pause); }
    // The solver's log (none by default: the solver writes no log).
    void setLogStream(FILE* stream) { logStream_ = stream; }
    // The engine's own log lines ("startSession", "Aborting capturePhoto ..."), for tests.
    void setLogHandler(std::function<void(const std::string&)> handler) { logHandler_ = std::move(handler); }
    // The seconds the solver may take (default 10).
    void setSolveTimeLimit(float seconds) { solveTimeLimit_ = seconds; }

    // --- Capture ------------------------------------------------------------------------------
    // Reads the settings, checks permission, and configures and starts the camera on the session
    // queue; status 1 until the camera runs. The camera is borrowed.
    void setupVideoOutput(CameraSource& camera);
    void startSession();
    void stopSession();
    void setNightExposureOn(bool on);
    bool nightExposure() const { return nightExposure_; }
    // Starts one stacked capture when idle.
    void capturePhoto();
    // A new stack: frame count = round(total / per frame) when both are set (at least 1), else 1.
    void reset();
    // Adds one frame to the stack (capture queue; public for benchmarks).
    void processVideoFrame(const uint8_t* bgra, int width, int height, int bytesPerRow);
    // Waits until the session and capture queues have done what was queued (tests, shutdown).
    void waitForQueues();

    Status status() const { return Status(status_.load()); }
    SetupResult setupResult() const { return SetupResult(setupResult_.load()); }
    int frameCount() const;
    float totalExposure() const;
    float perFrameExposure() const;
    void setExposure(float totalSeconds, float perFrameSeconds);
    // Frames summed into the last finished stack.
    int framesInLastStack() const;
    std::shared_ptr<const CradloStackedImage> stackedImage() const;
    std::pair<int, int> stackedImageSize() const;

    static std::string stringFromExposureMode(int mode);
    static std::string stringFromFocusMode(int mode);

    // --- Alignment ------------------------------------------------------------------------------
    // One solve of a stacked BGRA image (capture queue); true on success.
    bool alignUsingData(const uint8_t* bgra, int width, int height, float fov);
    bool alignedWithCamera() const;
    void initAlignment();
    // One motion update: the sensors' rotation matrix (m11..m33, rows = device axes in the
    // reference frame); main thread.
    void processMotionWithRotationMatrix(const std::array<double, 9>& m, const std::array<double, 3>& acceleration);
    void initCalibrationOffsets();
    void applyCalibrationOffset(float x, float y);
    float calibrationOffsetX() const { return calibrationOffsetX_; }
    float calibrationOffsetY() const { return calibrationOffsetY_; }

    // The telescope's J2000 place from the last motion update (infinite before any).
    double telescopeRA() const { return telescopeRA_; }
    double telescopeDec() const { return telescopeDec_; }
    // The solved image's centre (J2000), none before a solve.
    std::optional<std::pair<double, double>> solvedCentre() const;
    bool plateSolveSucceeded() const { return plateSolveSucceeded_; }
    int plateSolveSuccessCount() const { return successCount_; }
    int plateSolveFailCount() const { return failCount_; }
    bool abortPlateSolve() const { return abortPlateSolve_; }
    double gyroRate() const { return gyroRate_; }
    double gyroAltitude() const;
    double gyroRotation() const;
    // Demonstration mode: the attitude stands in for a solve.
    void setFakePlateSolve(bool on) { fakePlateSolve_ = on; }

private:
    struct Alignment;
    void log(const std::string& line) const;
    void onMain(std::function<void()> work);
    void resetLocked();
    // The camera's field across the larger side (degrees), else the dock model's, else 0.
    double cameraFieldOfView() const;
    void showOnScreenStatus(const std::string& text);
    void configureCameraCaptureSession();
    void exposureChanged(std::function<void()> completion);
    void handleFrame(const uint8_t* bgra, int width, int height, int bytesPerRow);
    void finishStack();
    double now() const;

    CSkyMechanics& sky_;
    CradloChartLink& chart_;
    CTelescope* telescope_;
    fnd::UserDefaults& defaults_;
    CameraSource* camera_ = nullptr;
    std::shared_ptr<fnd::DispatchQueue> sessionQueue_, captureQueue_;
    // Cleared when the utility goes: work it queued on the main loop then does nothing.
    std::shared_ptr<std::atomic<bool>> alive_;
    std::function<void(double, double)> syncTelescope_;
    std::function<void(double)> failurePause_;
    std::function<void(const std::string&)> logHandler_;
    FILE* logStream_ = nullptr;
    float solveTimeLimit_ = 10;

    std::atomic<int32_t> status_{kIdle};
    std::atomic<int64_t> setupResult_{kSetupSuccess};
    std::atomic<bool> sessionRunning_{false};
    std::atomic<bool> nightExposure_{false};
    std::atomic<bool> frameQueued_{false};
    std::atomic<bool> collecting_{false};
    bool continualPlateSolve_ = false;
    bool saveImages_ = false;
    bool fakePlateSolve_ = false;
    bool showStatusMessages_ = false;

    // Stack state (stack lock).
    mutable std::mutex stackMutex_;
    std::vector<uint32_t> sums_;
    std::vector<uint8_t> pendingFrame_;
    int frameCount_ = 0;
    int framesSummed_ = 0, framesInLastStack_ = 0;
    int imageWidth_ = 0, imageHeight_ = 0;
    float totalExposure_ = 0, perFrameExposure_ = 0.5f;
    std::shared_ptr<const CradloStackedImage> stackedImage_;
    // The capture in progress as it began on the main thread: the chart's place and time (the
    // solve's sky, read only while the capture runs), the dock screen's camera view, night mode,
    // the field of view (degrees) and the ISO. The solve's sky shares the chart's database only for
    // its data folder, where the all-sky pattern index of a solve without a predicted centre lies.
    std::unique_ptr<CSkyMechanics> solveSky_;
    bool cameraViewAtCapture_ = false, nightAtCapture_ = false;
    double fovAtCapture_ = 0;
    float isoAtCapture_ = 0;

    // Alignment state (alignment lock).
    mutable std::mutex alignMutex_;
    std::shared_ptr<A3Image> solvedImage_;
    Matrix3 cameraGyroMatrix_{};
    Matrix3 gyroMatrix_{};
    double calibrationVector_[3] = {1, 0, 0};
    double calibrationAzm_ = 0, calibrationAlt_ = 0;
    double gyroAzm_ = 0, gyroAlt_ = 0, gyroRot_ = 0;
    double solvedJD_ = 0;

    // Main thread only, or atomic.
    std::atomic<bool> abortPlateSolve_{false};
    std::atomic<bool> plateSolveSucceeded_{false};
    std::atomic<int> successCount_{0}, failCount_{0};
    // Written on the main thread, read by the solve.
    std::atomic<float> calibrationOffsetX_{0}, calibrationOffsetY_{0};
    double gyroXYZ_[3] = {0, 0, 0};
    double gyroRate_ = 0, lastGyroJD_ = 0;
    double lastSelObjJD_ = 0;
    double lastTargetDistance_ = kPi;
    double telescopeRA_ = INFINITY, telescopeDec_ = INFINITY;
    bool telescopePositionKnown_ = false;
};

}  // namespace app
