/*
 * Finds where a telescope points from a phone camera's pictures of the sky and follows it between
 * pictures by the phone's motion. Camera frames are copied, summed on the capture queue and
 * averaged into one stacked image, which is then plate solved there; the solution gives a
 * calibration that each motion update on the main side uses to turn the phone's attitude into a
 * sky position. Motion updates also decide when the next capture starts and void one during which
 * the phone moved. status_ keeps captures from overlapping, stackMutex_ guards the stack and
 * alignMutex_ the solution. setupVideoOutput comes first, as captures need an idle status and a
 * camera.
 */
#include "CradloCameraUtility.h"
#include "SkyConstants.h"

#include "A3Image.h"
#include "A3Reports.h"
#include "CradloScopeModels.h"
#include "CSkyMechanics.h"
#include "CTelescope.h"
#include "DispatchQueue.h"
#include "Paths.h"
#include "RunLoop.h"
#include "SkyImage.h"
#include "UserDefaults.h"
#include "Utility.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace app {

namespace {

constexpr double kDeg = kDegToRadFull;
// The lowest altitude handed to the star search and the identification.
constexpr double kFifteenDegrees = 15 * kDegToRad;
// Within this distance of the last solved direction the calibration is taken to hold; farther away
// a new solve is due.
constexpr double kFiveDegrees = 5 * kDegToRad;
// One degree in single precision, as the on-target test has always compared it.
constexpr double kOneDegree = static_cast<double>(static_cast<float>(kDegToRad));
constexpr double kMotionRateLimit = 0.2 * kDegToRad;  // 0.2° per second
constexpr float kLensPosition = 0.85f;
// Seconds of sky light gathered in one night stack, over as many frames as the exposure per frame
// requires.
constexpr float kNightTotalExposure = 2;
constexpr int kMaximumFrames = 600;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The result is cut to 511 characters.
std::string Format(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

Vector3 Unit(double lon, double lat)
{
    Vector3 v;
    SphericalToCartesian(&v, lon, lat, 1);
    return v;
}

double Angle(const Vector3& a, const Vector3& b) { return AngularSeparation(&a, &b); }

// The horizon (north, east, zenith) and J2000 directions at a place and time, as the solver's
// image computes them.
void HorizonToJ2000(double longitude, double latitude, double julianDate, double azimuth, double altitude, double* ra,
                    double* dec)
{
    // The transpose of a rotation is its inverse. The two steps undo the frame's matrices in
    // reverse order: first from the horizon to the equator of the date, then from there to J2000.
    A3Image frame = {};
    A3SetObserver(&frame, longitude, latitude, julianDate);
    Vector3 v = Unit(azimuth, altitude);
    MatrixTransformTransposed(&frame.horizonMatrix, &v);
    MatrixTransformTransposed(&frame.precessionMatrix, &v);
    CartesianToSpherical(&v, ra, dec, nullptr);
    *ra = NormalizeAngle2Pi(*ra);
}

// Serves as the deleter of the shared images, so it runs on whichever thread drops the last
// reference. The image is set to empty before its memory goes back with free, the counterpart of C
// allocation.
void FreeImage(A3Image* image)
{
    if (!image) return;
    A3InitImage(image, nullptr, 0, 0, 0, 0, nullptr, false, 0, 0, 0, 0, 0, 0, 0, false, false);
    std::free(image);
}

// The identity with its second row negated, diag(1, -1, 1): a mirroring and not a pure rotation.
// It is used until the first solve supplies a measured calibration.
Matrix3 InitialCalibration()
{
    Matrix3 m;
    MatrixIdentity(&m);
    for (int j = 0; j < 3; j++) m[1][j] = -m[1][j];
    return m;
}

}  // namespace

// Solving gets its own CSkyMechanics on the same database, so the chart's place and time can move
// on while a picture taken earlier is being solved.
CradloCameraUtility::CradloCameraUtility(CSkyMechanics& sky, CradloChartLink& chart, CTelescope* telescope,
                                         fnd::UserDefaults& defaults)
    : sky_(sky),
      chart_(chart),
      telescope_(telescope),
      defaults_(defaults),
      sessionQueue_(fnd::DispatchQueue::serial("session queue")),
      captureQueue_(fnd::DispatchQueue::serial("captureQueue")),
      alive_(std::make_shared<std::atomic<bool>>(true)),
      solveSky_(std::make_unique<CSkyMechanics>(sky.database()))
{
    cameraGyroMatrix_ = InitialCalibration();
    MatrixIdentity(&gyroMatrix_);
    failurePause_ = [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); };
}

// The order matters. Clearing alive_ first turns work already queued for the main thread into
// no-ops, stopping the camera ends the supply of frames, and the wait lets queued blocks that use
// this object finish before its members go.
CradloCameraUtility::~CradloCameraUtility()
{
    *alive_ = false;
    if (camera_) camera_->stop();
    waitForQueues();
}

void CradloCameraUtility::log(const std::string& line) const
{
    if (logHandler_) logHandler_(line);
}

// Converts Unix seconds to a Julian date: 0 gives 2440587.5, the epoch, and 86400 gives 2440588.5.
double CradloCameraUtility::now() const { return fnd::RunLoop::main().date() / 86400.0 + 2440587.5; }

// The block holds its own share of alive_, so the flag can still be read after this object is
// gone. The check protects the work only if the object is destroyed on the main thread, where the
// two cannot interleave.
void CradloCameraUtility::onMain(std::function<void()> work)
{
    fnd::DispatchQueue::main().async([alive = alive_, work = std::move(work)] {
        if (*alive) work();
    });
}

// Called from the capture queue as well, hence the detour over the main queue to reach the chart.
void CradloCameraUtility::showOnScreenStatus(const std::string& text)
{
    if (!showStatusMessages_) return;
    const std::string shown = fakePlateSolve_ ? "DEMO MODE\n" + text : text;
    onMain([this, shown] { chart_.showStatus(shown); });
}

// --- Capture ---------------------------------------------------------------------------------

void CradloCameraUtility::setupVideoOutput(CameraSource& camera)
{
    // Only the address is kept, and the destructor still stops the camera through it, so the
    // camera must outlive this object.
    camera_ = &camera;
    nightExposure_ = defaults_.integerForKey("NightExposure") != 0;
    continualPlateSolve_ = defaults_.boolForKey("Unused_ContinualPlateSolve");
    saveImages_ = defaults_.boolForKey("SaveCradloImages");
    fakePlateSolve_ = defaults_.boolForKey("FakePlateSolve");
    showStatusMessages_ = defaults_.boolForKey("Unused_ShowStatusMessages");
    calibrationOffsetX_ = defaults_.floatForKey("CalibrationOffsetX");
    calibrationOffsetY_ = defaults_.floatForKey("CalibrationOffsetY");
    {
        std::lock_guard<std::mutex> lock(stackMutex_);
        if (nightExposure_) totalExposure_ = kNightTotalExposure;
        // A starting value until exposureChanged puts in the camera's own figure.
        perFrameExposure_ = 0.5f;
    }
    setupResult_ = camera.authorised() ? kSetupSuccess : kNotAuthorised;
    sessionQueue_->async([this] { configureCameraCaptureSession(); });
    // Set before the second block is queued. That block puts the status back to idle, and if it
    // ran first the status would stay at configuring and every capture would be refused.
    status_ = kConfiguring;
    showOnScreenStatus("Configuring Camera.\nEnsure that the telescope is stationary.");
    // The queue is serial, so this block sees the result that the configuration block left in
    // setupResult_.
    sessionQueue_->async([this] {
        switch (setupResult_.load()) {
        case kSetupSuccess:
            startSession();
            // The status becomes idle only after the exposure is set, so no capture can start with
            // the provisional frame time.
            onMain([this] {
                exposureChanged([this] {
                    status_ = kIdle;
                    log("Camera Configuration complete. Ready to plate solve");
                    chart_.connectTelescopeIfNeeded();
                });
            });
            break;
        case kNotAuthorised:
            status_ = kIdle;
            onMain([this] {
                chart_.showAlert("Camera Permission Denied",
                                 "Zenithara 7 doesn't have permission to use the camera, please change privacy "
                                 "settings.\n\nSettings > Lumisight > Camera");
            });
            break;
        default: status_ = kIdle; onMain([this] { chart_.showAlert("", "Unable to capture media"); });
        }
    });
}

// Does nothing when access was denied, so that the denial stays the recorded result and its own
// alert is shown.
void CradloCameraUtility::configureCameraCaptureSession()
{
    if (setupResult_ != kSetupSuccess) return;
    if (!camera_ || !camera_->hasCamera()) {
        log("Could not find video device: (null)");
        setupResult_ = kConfigurationFailed;
    }
}

void CradloCameraUtility::startSession()
{
    log("startSession");
    if (!camera_ || sessionRunning_) return;
    camera_->start([this](const uint8_t* bgra, int width, int height, int bytesPerRow) {
        handleFrame(bgra, width, height, bytesPerRow);
    });
    // Takes the camera's word for it, so a start that failed can be tried again by a later call.
    sessionRunning_ = camera_->running();
}

void CradloCameraUtility::stopSession()
{
    log("stopSession");
    // Runs on the session queue behind any start already waiting there. The idle status also ends
    // a collection under way, as handleFrame accepts frames only while capturing.
    sessionQueue_->async([this] {
        if (!camera_ || !sessionRunning_) return;
        log("stopSession: actually stopping session");
        camera_->stop();
        sessionRunning_ = false;
        status_ = kIdle;
    });
}

// Translates the day or night choice into the two exposure times from which resetLocked works out
// the number of frames. The completion runs before this returns, and also when there is no camera.
void CradloCameraUtility::exposureChanged(std::function<void()> completion)
{
    if (camera_) {
        if (!nightExposure_) {
            camera_->setNightExposure(false, kLensPosition);
            std::lock_guard<std::mutex> lock(stackMutex_);
            perFrameExposure_ = 0;
            frameCount_ = 0;
            // Zero totals make the next reset ask for a single automatic frame.
            totalExposure_ = 0;
        } else {
            // The longest custom exposure at the highest ISO with the focus locked; a camera that
            // keeps automatic exposure gives frames of about its frame time.
            double perFrame = camera_->setNightExposure(true, kLensPosition);
            // Written as a negation so that NaN is caught along with zero and negative values.
            // With a frame interval of 1/30 second the 2 seconds then take 60 frames.
            if (!(perFrame > 0)) {
                perFrame = camera_->frameInterval();
                log("exposureChanged - custom exposure not supported; stacking automatic frames");
            }
            std::lock_guard<std::mutex> lock(stackMutex_);
            totalExposure_ = kNightTotalExposure;
            perFrameExposure_ = float(perFrame);
        }
    }
    if (completion) completion();
}

void CradloCameraUtility::setNightExposureOn(bool on)
{
    nightExposure_ = on;
    exposureChanged(nullptr);
    defaults_.setInteger("NightExposure", on ? 1 : 0);
    defaults_.synchronize();
}

// Starts collecting frames and returns at once; the stack is finished later on the capture queue.
// Any status but idle refuses the call. The camera view skips the checks for darkness, since its
// pictures are only shown and not solved.
void CradloCameraUtility::capturePhoto()
{
    const int status = status_.load();
    if (status != kIdle) {
        log(Format("Aborting capturePhoto because capture is already in progress. Status = %d", status));
        return;
    }
    const bool cameraView = chart_.cameraViewVisible();
    if (!cameraView) {
        // The sun must be at least 6 degrees below the horizon, the end of civil twilight. Demo
        // mode needs no stars and is let through.
        if (!fakePlateSolve_ && chart_.sunAltitude() > -6 * kDeg) {
            showOnScreenStatus("Lumisight can't find the scope position in daylight. Try it outdoors at night!");
            return;
        }
        if (!nightExposure_) {
            nightExposure_ = true;
            // Has to come before resetLocked below, which computes the frame count from the
            // exposure times set here. The switch to night exposure is not written to the
            // settings.
            exposureChanged(nullptr);
        }
    }
    float total;
    {
        std::lock_guard<std::mutex> lock(stackMutex_);
        // The solve's place and time are the chart's at the start of the capture.
        solveSky_->setLocation(sky_.longitude(), sky_.latitude(), 0);
        solveSky_->setJulianDate(sky_.julianDate());
        // These copies fix the circumstances of this capture, so a view or exposure changed
        // meanwhile does not alter how the finished stack is treated.
        cameraViewAtCapture_ = cameraView;
        nightAtCapture_ = nightExposure_;
        fovAtCapture_ = cameraFieldOfView();
        isoAtCapture_ = camera_ ? camera_->iso() : 0;
        resetLocked();
        total = totalExposure_;
        // Opened only after the reset, as frames are accepted once both this flag and the
        // capturing status are set.
        collecting_ = true;
        status_ = kCapturing;
    }
    showOnScreenStatus(total > 0 ? "Finding telescope position. Do not move telescope." : "");
}

void CradloCameraUtility::reset()
{
    std::lock_guard<std::mutex> lock(stackMutex_);
    resetLocked();
}

// The caller must hold stackMutex_. A total of 2 seconds at 0.5 per frame gives 4 frames; at 5
// seconds per frame the quotient 0.4 rounds to 0 and is raised to 1.
void CradloCameraUtility::resetLocked()
{
    sums_.clear();
    framesSummed_ = 0;
    if (totalExposure_ > 0 && perFrameExposure_ > 0)
        frameCount_ = std::max(int(std::lround(totalExposure_ / perFrameExposure_)), 1);
    else
        frameCount_ = 1;
}

// Called by the camera with a buffer it owns. The frame is copied and the summing left to the
// capture queue, so the camera is not held up.
void CradloCameraUtility::handleFrame(const uint8_t* bgra, int width, int height, int bytesPerRow)
{
    if (status_ != kCapturing || !collecting_) {
        log("Discarding sampleBuffer while not recording");
        return;
    }
    // A frame that comes while the previous one still waits for the capture queue is late.
    if (frameQueued_.exchange(true)) return;
    // The flag was already taken by the exchange above and must be given back here; otherwise all
    // later frames would count as late.
    if (width <= 0 || height <= 0 || bytesPerRow < width * 4) {
        frameQueued_ = false;
        return;
    }
    // frameQueued_ alone protects this buffer: while it is set, no other frame may write here and
    // the capture queue can read without a lock.
    pendingFrame_.resize(size_t(width) * size_t(height) * 4);
    // Copies row by row to drop padding: at width 100 and 448 bytes per row, 400 are kept and 48
    // skipped. The block below therefore passes width * 4 as the row length.
    for (int r = 0; r < height; r++)
        std::memcpy(pendingFrame_.data() + size_t(r) * size_t(width) * 4, bgra + size_t(r) * size_t(bytesPerRow),
                    size_t(width) * 4);
    captureQueue_->async([this, width, height] {
        processVideoFrame(pendingFrame_.data(), width, height, width * 4);
        // Cleared only after the whole processing, including a solve, so the buffer is not
        // overwritten while in use.
        frameQueued_ = false;
    });
}

// Adds one frame to the sums and, with the last one, builds the stacked image and runs the solve.
// It works on the capture queue and returns the status to idle on each path that finished a stack.
void CradloCameraUtility::processVideoFrame(const uint8_t* bgra, int width, int height, int bytesPerRow)
{
    std::unique_lock<std::mutex> lock(stackMutex_);
    // Checked again under the lock, since collecting may have ended after the frame was queued.
    if (!collecting_) return;
    // Counts down to the last frame. A count above 601 falls to 599 with its first frame, which
    // makes 600 frames in all.
    frameCount_ = frameCount_ > kMaximumFrames + 1 ? kMaximumFrames - 1 : frameCount_ - 1;
    const size_t rowBytes = size_t(width) * 4;
    // A change of frame size starts the sums afresh, but the countdown goes on. The mean therefore
    // divides by framesSummed_: if the size changes at the third of 4 frames, it is a mean of 2.
    if (sums_.empty() || imageWidth_ != width || imageHeight_ != height) {
        imageWidth_ = width;
        imageHeight_ = height;
        sums_.assign(rowBytes * size_t(height), 0);
        framesSummed_ = 0;
    }
    for (int r = 0; r < height; r++) {
        const uint8_t* row = bgra + size_t(r) * size_t(bytesPerRow);
        uint32_t* sum = sums_.data() + size_t(r) * rowBytes;
        for (size_t k = 0; k < rowBytes; k++) sum[k] += row[k];
    }
    framesSummed_++;
    if (frameCount_ > 0) return;

    // The last frame: stop collecting and build the stacked image, the frame reflected about its
    // anti-diagonal, each channel the mean of its sums.
    collecting_ = false;
    // Shared with the main thread and through stackedImage(), so it is not written to after it has
    // been filled.
    auto stacked = std::make_shared<CradloStackedImage>();
    const int w = imageWidth_, h = imageHeight_;
    // Width and height trade places, because the reflection turns rows into columns.
    stacked->width = h;
    stacked->height = w;
    stacked->pixels.resize(size_t(w) * size_t(h) * 4);
    const uint32_t n = uint32_t(framesSummed_);
    for (int r = 0; r < w; r++) {
        uint8_t* out = stacked->pixels.data() + size_t(r) * size_t(h) * 4;
        for (int c = 0; c < h; c++) {
            // For a frame 4 wide and 3 high the result is 3 wide and 4 high: its top left pixel
            // comes from row 2, column 3, the frame's bottom right, and its bottom right pixel
            // from the frame's top left.
            const uint32_t* in = sums_.data() + (size_t(h - 1 - c) * size_t(w) + size_t(w - 1 - r)) * 4;
            // Adding half the divisor rounds to the nearest value: a sum of 10 over 4 frames gives
            // (10 + 2) / 4 = 3, where plain division would give 2.
            for (int k = 0; k < 4; k++) out[4 * c + k] = uint8_t((in[k] + n / 2) / n);
        }
    }
    sums_.clear();
    framesInLastStack_ = framesSummed_;
    const bool first = !stackedImage_;
    stackedImage_ = stacked;
    const bool cameraView = cameraViewAtCapture_, night = nightAtCapture_;
    const float fov = fovAtCapture_;
    // The lock must be released before the solve: alignUsingData calls totalExposure(), which
    // takes the same non-recursive mutex, and the main thread would wait for as long as the solve
    // lasts.
    lock.unlock();

    onMain([this, stacked, first] { chart_.stackedImageChanged(stacked, first); });
    // For the camera view the picture is all that is wanted. With the status idle again, the next
    // motion update starts another capture.
    if (cameraView) {
        status_ = kIdle;
        return;
    }
    if (abortPlateSolve_) {
        showOnScreenStatus("Motion detected! Please stop moving the telescope to let Lumisight find its position.");
        status_ = kIdle;
        return;
    }
    // Only stacks begun with night exposure are solved. The field of view is in degrees up to here
    // and goes on in radians.
    if (night) {
        status_ = kSolving;
        alignUsingData(stacked->pixels.data(), stacked->width, stacked->height, float(fov * kDeg));
    }
    status_ = kIdle;
}

// In degrees; 0 means that neither the camera nor the dock model gives a field.
double CradloCameraUtility::cameraFieldOfView() const
{
    if (camera_ && camera_->fieldOfView() > 0) return camera_->fieldOfView();
    // A camera that does not say: the dock model's camera field.
    CradloScopeModelRow row;
    if (std::optional<std::string> name = CradloScopeModelName(defaults_); name && FindCradloScopeModel(*name, &row))
        return row.cameraField;
    return 0;
}

// Must not be called from either queue, as it would wait for itself. The session queue goes first,
// because work there can start the camera, which then feeds the capture queue.
void CradloCameraUtility::waitForQueues()
{
    sessionQueue_->sync([] {});
    captureQueue_->sync([] {});
}

int CradloCameraUtility::frameCount() const
{
    std::lock_guard<std::mutex> lock(stackMutex_);
    return frameCount_;
}

float CradloCameraUtility::totalExposure() const
{
    std::lock_guard<std::mutex> lock(stackMutex_);
    return totalExposure_;
}

float CradloCameraUtility::perFrameExposure() const
{
    std::lock_guard<std::mutex> lock(stackMutex_);
    return perFrameExposure_;
}

// Takes effect with the next reset; a countdown under way keeps its frame count.
void CradloCameraUtility::setExposure(float totalSeconds, float perFrameSeconds)
{
    std::lock_guard<std::mutex> lock(stackMutex_);
    totalExposure_ = totalSeconds;
    perFrameExposure_ = perFrameSeconds;
}

int CradloCameraUtility::framesInLastStack() const
{
    std::lock_guard<std::mutex> lock(stackMutex_);
    return framesInLastStack_;
}

// The caller gets a share of the image, which stays valid after a newer stack replaces it.
std::shared_ptr<const CradloStackedImage> CradloCameraUtility::stackedImage() const
{
    std::lock_guard<std::mutex> lock(stackMutex_);
    return stackedImage_;
}

std::pair<int, int> CradloCameraUtility::stackedImageSize() const
{
    std::lock_guard<std::mutex> lock(stackMutex_);
    return stackedImage_ ? std::pair(stackedImage_->width, stackedImage_->height) : std::pair(0, 0);
}

// Modes 0 to 3 have names; any other number gives the invalid text instead of reading past the
// table.
std::string CradloCameraUtility::stringFromExposureMode(int mode)
{
    static const char* const names[] = {"Locked", "Auto", "ContinuousAuto", "Custom"};
    return mode >= 0 && mode < 4 ? names[mode] : "INVALID EXPOSURE MODE";
}

std::string CradloCameraUtility::stringFromFocusMode(int mode)
{
    static const char* const names[] = {"Locked", "Auto", "ContinuousAuto"};
    return mode >= 0 && mode < 3 ? names[mode] : "INVALID FOCUS MODE";
}

// --- Alignment -------------------------------------------------------------------------------

bool CradloCameraUtility::alignUsingData(const uint8_t* bgra, int width, int height, float fov)
{
    // Stays empty when pictures are not saved, and is then passed on as a null path.
    std::string savePath;
    if (saveImages_)
        savePath = Format("%s/IMG_%s.png", fnd::Paths::documentsDirectory().c_str(), kit::Utility::timestamp().c_str());

    // What the motion updates know now.
    std::shared_ptr<A3Image> last;
    // Copied once under the lock, so motion updates can go on during the long solve. The new
    // calibration is later built with this attitude, not with the one current when the solve ends,
    // because this one goes with the picture.
    Matrix3 calibration, attitude;
    double gyroAzm, gyroAlt, gyroRot;
    {
        std::lock_guard<std::mutex> lock(alignMutex_);
        last = solvedImage_;
        calibration = cameraGyroMatrix_;
        attitude = gyroMatrix_;
        gyroAzm = gyroAzm_, gyroAlt = gyroAlt_, gyroRot = gyroRot_;
    }
    // Infinity means that no prediction exists. Only after a successful last solve is the expected
    // centre worked out; otherwise the solver searches blind.
    double azimuth = INFINITY, altitude = INFINITY, roll = INFINITY, field = fov;
    if (last && plateSolveSucceeded_)
        SkyImagePredictCenter(*solveSky_, last.get(), calibration, attitude, &azimuth, &altitude, &roll, &field,
                              gyroAzm, gyroAlt, gyroRot);

    CSkyMechanics& sky = *solveSky_;
    A3Image* raw =
        SkyImageCreate(sky, width, height, 4, bgra, false, false, false, field, azimuth, altitude, roll,
                       totalExposure(), logStream_, savePath.empty() ? nullptr : savePath.c_str(), int(isoAtCapture_));
    // Without an image nothing was attempted, so neither counter changes.
    if (!raw) return false;
    std::shared_ptr<A3Image> image(raw, FreeImage);
    A3Log(raw, "Exposure %.1f sec, ISO %.0f\n", double(totalExposure()), double(isoAtCapture_));
    A3Log(raw, "Created new sky image at lon %+.3f, lat %+.3f; gyro azm %.3f, alt %.3f, rot %.3f; fov %.3f\n",
          sky.longitude() / kDeg, sky.latitude() / kDeg, gyroAzm / kDeg, gyroAlt / kDeg, -gyroRot / kDeg, field / kDeg);
    if (std::isfinite(azimuth))
        A3Log(raw, "Predicted image center is azm %.3f, alt %.3f, rot %.3f\n", azimuth / kDeg, altitude / kDeg,
              roll / kDeg);
    else
        A3Log(raw, "No predicted image center; will attempt blind solution.\n");

    bool success = false;
    // Demo mode takes the picture's centre from the motion sensors and counts as solved without
    // looking for stars.
    if (fakePlateSolve_) {
        A3SetCenterFromHorizon(raw, gyroAzm, gyroAlt, -gyroRot);
        success = true;
    } else {
        A3Stats stats;
        const int objects = SkyImageFindStars(sky, raw, &stats, kFifteenDegrees, gyroAlt, -gyroRot);
        if (objects > 5) {
            // The lowest altitude the picture can reach is its centre's less half its diagonal,
            // but no less than 15 degrees is used. At 50 degrees with a 60 degree diagonal the
            // floor is 20; at 30 degrees it would be 0 and becomes 15.
            const double floor =
                std::max(gyroAlt - A3FieldAngle(raw->scale, std::hypot(width, height)) / 2, kFifteenDegrees);
            A3Log(raw, "Identifying objects above altitude %.3f...\n", floor / kDeg);
            A3MatchParams params = {};
            params.timeLimit = solveTimeLimit_;
            success = SkyImageIdentify(sky, raw, &params, floor, 4.5f) > 0;
        } else {
            A3Log(raw, "Fewer than 6 stars found, not attempting plate solve.\n");
        }
    }
    // The telescope moved during the capture: the outcome is void.
    if (abortPlateSolve_) return false;

    if (success) {
        onMain([this] { chart_.setPushToGuidance(true); });
        showOnScreenStatus("Telescope position found. Follow location arrows to line up bullseye on target object.");
        // The telescope's pixel: the centre moved by the offsets as measured on the stacked image.
        double x = raw->centerX, y = raw->centerY;
        // Demo mode leaves the offsets out, so the telescope's pixel is the picture's centre.
        if (!fakePlateSolve_) {
            x += calibrationOffsetX_;
            y += calibrationOffsetY_;
        }
        double vector[3], azm, alt;
        Matrix3 newCalibration;
        SkyImageTelescopePosition(sky, raw, vector, attitude, &newCalibration, &azm, &alt, x, y);
        // Declared outside the locked block, so that a replaced image is freed after the mutex is
        // released.
        std::shared_ptr<A3Image> previous;
        {
            std::lock_guard<std::mutex> lock(alignMutex_);
            previous = std::move(solvedImage_);
            // Image, calibration, vector, direction and time change under one lock, so a motion
            // update cannot combine parts of two solutions.
            solvedImage_ = image;
            cameraGyroMatrix_ = newCalibration;
            std::copy(vector, vector + 3, calibrationVector_);
            calibrationAzm_ = azm;
            calibrationAlt_ = alt;
            solvedJD_ = now();
        }
        // Counted once the solution is published: whoever sees the count finds the solution.
        plateSolveSucceeded_ = true;
        ++successCount_;
        A3Log(raw, "Total successes: %d failures: %d\n\n", successCount_.load(), failCount_.load());
        return true;
    }
    // The next attempt will be blind, but solvedImage_ stays, so the telescope is still followed
    // by the last good calibration.
    plateSolveSucceeded_ = false;
    ++failCount_;
    A3Log(raw, "Total successes: %d failures: %d\n\n", successCount_.load(), failCount_.load());
    showOnScreenStatus("Can't find telescope position! Point telescope at a clear area of sky.");
    // Drops the failed image before the pause, so its memory is not held while waiting.
    image.reset();
    // The status is still solving while this waits on the capture queue, so the pause also spaces
    // out repeated failures.
    if (failurePause_) failurePause_(3);
    return false;
}

bool CradloCameraUtility::alignedWithCamera() const
{
    std::lock_guard<std::mutex> lock(alignMutex_);
    return solvedImage_ != nullptr;
}

std::optional<std::pair<double, double>> CradloCameraUtility::solvedCentre() const
{
    std::lock_guard<std::mutex> lock(alignMutex_);
    if (!solvedImage_) return std::nullopt;
    return std::pair(solvedImage_->centerRA, solvedImage_->centerDec);
}

double CradloCameraUtility::gyroAltitude() const
{
    std::lock_guard<std::mutex> lock(alignMutex_);
    return gyroAlt_;
}

double CradloCameraUtility::gyroRotation() const
{
    std::lock_guard<std::mutex> lock(alignMutex_);
    return gyroRot_;
}

// Forgets the solution and everything derived from it, returning the calibration to its initial
// guess. Later motion updates again report a position, though one based on that guess until a
// solve succeeds.
void CradloCameraUtility::initAlignment()
{
    std::shared_ptr<A3Image> previous;
    {
        std::lock_guard<std::mutex> lock(alignMutex_);
        gyroAzm_ = gyroAlt_ = gyroRot_ = 0;
        calibrationAzm_ = calibrationAlt_ = 0;
        previous = std::move(solvedImage_);
        cameraGyroMatrix_ = InitialCalibration();
        calibrationVector_[0] = 1, calibrationVector_[1] = calibrationVector_[2] = 0;
    }
    std::fill(gyroXYZ_, gyroXYZ_ + 3, 0.0);
    abortPlateSolve_ = false;
    plateSolveSucceeded_ = false;
    successCount_ = 0;
    failCount_ = 0;
    gyroRate_ = 0;
    // Zero marks that there is no earlier pointing, so the first motion update computes no speed.
    lastGyroJD_ = 0;
    chart_.stopCompassOrGyro();
    A3Log(nullptr, nullptr);
    // Infinite coordinates stand for no known position.
    if (syncTelescope_) syncTelescope_(INFINITY, INFINITY);
    telescopeRA_ = telescopeDec_ = INFINITY;
    // Makes the next motion update pan the chart to the telescope, as on the first one.
    telescopePositionKnown_ = false;
    chart_.setPushToGuidance(false);
}

// Does the whole cycle for one motion sample: attitude to pointing and speed, pointing to sky
// position through the calibration, then the chart's marker, and last the decision whether to
// capture. The second argument is not used.
void CradloCameraUtility::processMotionWithRotationMatrix(const std::array<double, 9>& m,
                                                          const std::array<double, 3>& /*acceleration*/)
{
    const double jd = now();
    // The attitude: the rotation matrix with its first two rows exchanged, so that its first row is
    // the direction the telescope's side of the phone points (the optical axis through the dock).
    Matrix3 a = {{{m[3], m[4], m[5]}, {m[0], m[1], m[2]}, {m[6], m[7], m[8]}}};
    Matrix3 attitude;
    MatrixTranspose(&a, &attitude);
    const Vector3 axis = {a[0][0], a[0][1], a[0][2]}, up = {a[2][0], a[2][1], a[2][2]};
    // Azimuth from the reference x axis towards its right (the reference y axis is its left).
    const double gyroAzm = NormalizeAngle2Pi(std::atan2(-axis.y, axis.x));
    // Rounding can push z slightly past 1, for which asin would return NaN.
    const double gyroAlt = std::asin(std::clamp(axis.z, -1.0, 1.0));
    // The roll as the solver's horizon pointing takes it (its negation): the angle about the axis
    // from the direction away from the zenith to the image's up.
    Vector3 zenith = {0, 0, 1}, zenithUp, right;
    // Takes from the zenith its part along the axis; what remains is the upward direction at right
    // angles to the axis.
    VectorScaleAdd(&zenith, &axis, &zenithUp, -axis.z);
    // Pointing straight up or down leaves nothing of that direction, so a fixed one is used to
    // keep the roll defined.
    if (VectorNormalize(&zenithUp) == 0) zenithUp = {1, 0, 0};
    VectorCross(&axis, &zenithUp, &right);
    // With the image's up exactly towards the zenith atan2 gives 0, and the added half turn makes
    // the roll 180 degrees.
    const double gyroRot = NormalizeAngle2Pi(std::atan2(VectorDot(&up, &right), VectorDot(&up, &zenithUp)) + kPiFull);

    // Speed of the pointing.
    const Vector3 pointing = Unit(-gyroAzm, gyroAlt);
    if (lastGyroJD_ > 0) {
        const Vector3 previous = {gyroXYZ_[0], gyroXYZ_[1], gyroXYZ_[2]};
        const double dt = (jd - lastGyroJD_) * 86400;
        // Two samples with the same time would divide by zero; the old speed is kept then.
        if (dt > 0) {
            double rate = Angle(pointing, previous) / dt;
            // Smooths by elapsed time: after 0.1 second the new speed counts for a tenth, so a
            // jump from rest to 3 degrees per second yields 0.3. After gaps over a second the new
            // speed counts in full.
            if (dt <= 1) rate = rate * dt + (1 - dt) * gyroRate_;
            gyroRate_ = rate;
        }
    }
    lastGyroJD_ = jd;
    gyroXYZ_[0] = pointing.x, gyroXYZ_[1] = pointing.y, gyroXYZ_[2] = pointing.z;

    // The telescope's place through the calibration of the last solve.
    double vector[3] = {1, 0, 0};
    Matrix3 calibration;
    bool solved;
    double calibrationAzm, calibrationAlt, solvedJD;
    {
        std::lock_guard<std::mutex> lock(alignMutex_);
        gyroMatrix_ = attitude;
        gyroAzm_ = gyroAzm, gyroAlt_ = gyroAlt, gyroRot_ = gyroRot;
        solved = solvedImage_ != nullptr;
        if (solved) {
            // The telescope's direction in the image frame, seen from the motion frame.
            Vector3 v = {calibrationVector_[0], calibrationVector_[1], calibrationVector_[2]};
            MatrixTransform(&kMotionFromImage, &v);
            vector[0] = v.x, vector[1] = v.y, vector[2] = v.z;
        }
        calibration = cameraGyroMatrix_;
        calibrationAzm = calibrationAzm_, calibrationAlt = calibrationAlt_, solvedJD = solvedJD_;
    }
    double azimuth, altitude, ra, dec;
    SkyImageGyroToHorizon(sky_, vector, attitude, calibration, &azimuth, &altitude);
    // Uses the chart's live place and time, unlike the solve, because this is where the telescope
    // points now.
    HorizonToJ2000(sky_.longitude(), sky_.latitude(), sky_.julianDate(), azimuth, altitude, &ra, &dec);
    if (syncTelescope_) syncTelescope_(ra, dec);
    telescopeRA_ = ra, telescopeDec_ = dec;
    chart_.setTelescopePosition(ra, dec);
    if (!telescopePositionKnown_)
        chart_.panToTelescope();
    else if (chart_.lockedOnTelescope())
        chart_.centreOnTelescope(gyroRot);
    telescopePositionKnown_ = true;

    // The on-target radius: half the first eyepiece's field of the dock model.
    double radius = kOneDegree;
    if (telescope_) {
        const TelescopeField& first = telescope_->telescopeFields[0];
        // A width of zero means the fields are not filled in yet; they are then taken from the
        // dock model, if one is known.
        if (first.width == 0)
            if (std::optional<std::string> name = CradloScopeModelName(defaults_))
                ApplyCradloScopeFovIndicators(*name, telescope_);
        radius = telescope_->telescopeFields[0].width / 2;
    }

    // The marker is red without a valid solution, yellow (red and green) within 5 degrees of the
    // solved direction and green on the target; theme 3 makes it white.
    float red = 1, green = 0, blue = 0;
    // Half a turn stands for far away, so without a solution both distance tests below fail and a
    // capture is called for.
    double w = kPiFull, v = kPiFull;
    if (solved) {
        w = AngularSeparationLonLat(azimuth, altitude, calibrationAzm, calibrationAlt);
        if (w < kFiveDegrees) {
            // At most one selection per second, however fast the motion samples come.
            if ((jd - lastSelObjJD_) * 86400 > 1) {
                chart_.selectHighlightedObject(ra, dec, radius);
                lastSelObjJD_ = jd;
            }
            green = 1;
            double ora, odec;
            if (chart_.selectedObject(&ora, &odec)) {
                v = AngularSeparationLonLat(ra, dec, ora, odec);
                if (v < radius) {
                    red = 0;
                    if (status_ == kIdle)
                        showOnScreenStatus(
                            "Telescope on target. Look through eyepiece. To select a new object, tap "
                            "one in the sky chart.");
                } else if (lastTargetDistance_ < radius) {
                    showOnScreenStatus(
                        "Telescope position found. Follow location arrows to line up bullseye on target object.");
                }
                // Remembering the distance lets the message about following the arrows appear only
                // on the sample that leaves the target.
                lastTargetDistance_ = v;
            }
        } else {
            w = kPiFull;
        }
    }
    if (chart_.theme() == 3) red = green = blue = 1;
    chart_.setTelescopeMarker(red, green, blue, v < radius, w < kFiveDegrees);

    // Whether to capture again.
    if (chart_.cameraViewVisible()) {
        if (status_ == kIdle) capturePhoto();
    } else if (gyroRate_ > kMotionRateLimit) {
        // Only marks the capture as void. The capture queue looks at the flag after stacking and
        // again after solving.
        abortPlateSolve_ = true;
    } else if (status_ == kIdle && !chart_.chartPanning()) {
        // Cleared only when idle, so a capture disturbed by motion stays void even if the
        // telescope comes to rest before it ends.
        abortPlateSolve_ = false;
        const bool old = solved && (jd - solvedJD) * 86400 > 10;
        // Captures when no valid solution is near, for example 7 degrees from the last one, or
        // when the solution is more than 10 seconds old.
        if (continualPlateSolve_ || w > kFiveDegrees || old) capturePhoto();
    }
    chart_.centreChanged();
}

void CradloCameraUtility::initCalibrationOffsets()
{
    // Offsets already chosen or loaded are left as they are.
    if (calibrationOffsetX_ != 0 || calibrationOffsetY_ != 0) return;
    int width, height;
    {
        std::lock_guard<std::mutex> lock(stackMutex_);
        width = imageWidth_, height = imageHeight_;
    }
    const double fov = cameraFieldOfView();
    calibrationOffsetX_ = 0;
    // The longer side spans the field, so this is 15 degrees in pixels: 1920 * 15 / 60 = 480.
    // Before the first frame the size is 0 and so is the offset, which lets a later call compute
    // it.
    calibrationOffsetY_ = fov > 0 ? float(std::max(width, height) * 15 / fov) : 0;
}

void CradloCameraUtility::applyCalibrationOffset(float x, float y)
{
    calibrationOffsetX_ = x;
    calibrationOffsetY_ = y;
    defaults_.setObject("CalibrationDate", fnd::RunLoop::main().date());
    defaults_.setObject("CalibrationOffsetX", x);
    defaults_.setObject("CalibrationOffsetY", y);
    std::lock_guard<std::mutex> lock(alignMutex_);
    // Points the present solution at the new pixel at once, without waiting for another solve.
    if (solvedImage_)
        A3PixelToVector(solvedImage_.get(), solvedImage_->centerX + x, solvedImage_->centerY + y, calibrationVector_);
}

}  // namespace app
