/*
 * Drives the camera through asynchronous requests whose replies are posted to the main run loop,
 * where a weak pointer tells whether the camera still exists. Start-up builds the client, reads a
 * first status and, if that succeeds, starts the poll timer. A status that arrives goes through
 * applyStatus, which replaces the stored one; state() derives the camera state from it and from
 * the starting and connected flags. Capture commands need the client made at start-up and share
 * thenRefresh, which reports the result and then reads the status again.
 */
#include "GlimmeraCamera.h"

#include <RunLoop.h>
#include <Timer.h>

#include <GlimmeraApi/GlimmeraApiClient.h>
#include <GlimmeraApi/GlimmeraCameraApi.h>
#include <GlimmeraApi/GlimmeraDefaultConfiguration.h>
#include <GlimmeraApi/GlimmeraStatusApi.h>

#include <QUrl>

namespace app {

namespace {

constexpr const char* kApiPath = "/glimmera/api/v1";
constexpr const char* kErrorDomain = "GlimmeraCamera";

// The device's state words, in GlimmeraDeviceState's order.
enum DeviceState : int64_t {
    // The switches below compare these numbers with the device's word, so a name inserted in the
    // middle would shift each later one.
    kInitializingWord = 0,
    kImageStackPaused,
    kImageStackRunning,
    kAstrometrySolving,
    kCalibratingWord,
    kDisplayUIShowing,
    kDemoRunning,
    kAstroCameraMode,
    kAdjustingCameraTemp,
};

fnd::Error ToError(const GlimmeraError& error)
{
    return fnd::Error{error.domain, static_cast<long>(error.code), error.message, {}};
}

}  // namespace

GlimmeraCamera::GlimmeraCamera(EquipmentSettings::Ptr preset) : ConnectedCamera(std::move(preset)) {}

GlimmeraCamera::~GlimmeraCamera()
{
    if (pollTimer_) pollTimer_->invalidate();
}

// The camera must already be owned by a shared_ptr, since shared_from_this needs one. Callbacks
// hold the weak pointer so that the timer, which the camera owns, does not keep the camera alive
// in turn.
std::weak_ptr<GlimmeraCamera> GlimmeraCamera::weakSelf()
{
    return std::static_pointer_cast<GlimmeraCamera>(shared_from_this());
}

std::optional<std::string> GlimmeraCamera::baseURLForPreset(const EquipmentSettings& preset)
{
    const std::string host = preset.deviceCommIPAddress();
    if (host.empty()) return std::nullopt;
    QUrl url;
    url.setScheme("http");
    // Strict parsing leaves the host empty when the text is not a valid host, and the check at the
    // end then returns no address.
    url.setHost(QString::fromStdString(host), QUrl::StrictMode);
    // 80 is the default port of http and is left out, as is 0, which an absent key reads as; 8080
    // would be written into the address.
    if (preset.deviceCommPortNum() > 0 && preset.deviceCommPortNum() != 80) url.setPort(preset.deviceCommPortNum());
    url.setPath(kApiPath);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    return url.toString().toStdString();
}

// The mapping is not one to one: words 1 and 7 both give kIdle, and a word outside the table, such
// as 9, gives kNoState.
int32_t GlimmeraCamera::cameraStateForDeviceState(int64_t deviceState)
{
    switch (deviceState) {
    case kInitializingWord: return kInitializing;
    case kImageStackPaused:
    case kAstroCameraMode: return kIdle;
    case kImageStackRunning: return kImaging;
    case kAstrometrySolving: return kSolving;
    case kCalibratingWord: return kCalibrating;
    case kDisplayUIShowing:
    case kDemoRunning: return kBusy;
    case kAdjustingCameraTemp: return kBusyOther;
    default: return kNoState;
    }
}

void GlimmeraCamera::startupShowingFeedback_callback(bool, StartupCallback callback)
{
    const EquipmentSettings::Ptr& preset = equipmentSettings();
    const std::optional<std::string> url = preset ? baseURLForPreset(*preset) : std::nullopt;
    // Without a preset or a usable address the callback gets the error before this method returns,
    // and no client is made.
    if (!url) {
        const fnd::Error error{kErrorDomain, -1, "The camera preset has no device address.", {}};
        if (callback) callback(&error);
        return;
    }
    auto configuration = std::make_shared<GlimmeraDefaultConfiguration>();
    configuration->setBasePath(*url);
    client_ = GlimmeraApiClient::initWithConfiguration(configuration);
    // An absent timeout reads as 0 and leaves the client's own interval in place.
    if (preset->scopeTimeoutSecs() > 0) client_->setTimeoutInterval(preset->scopeTimeoutSecs());
    // Until the first reply is handled, state() answers kConnecting whatever else is stored.
    starting_ = true;
    std::weak_ptr<GlimmeraCamera> self = weakSelf();
    refreshStatus([self, callback](const fnd::Error* error) {
        auto camera = self.lock();
        if (!camera) return;
        camera->starting_ = false;
        camera->markConnected(error == nullptr);
        // The timer is made only after a successful first read and only if none exists, so
        // starting again does not add a second poll.
        if (!error && !camera->pollTimer_) {
            camera->pollTimer_ = fnd::Timer::scheduledTimer(kStatusPollSeconds, true, [self](fnd::Timer&) {
                if (auto polled = self.lock()) polled->refreshStatus();
            });
        }
        if (callback) callback(error);
    });
}

void GlimmeraCamera::refreshStatus(std::function<void(const fnd::Error* error)> completion)
{
    // Without a client nothing is requested and the completion is not called, so start-up creates
    // the client first.
    if (!client_) return;
    std::weak_ptr<GlimmeraCamera> self = weakSelf();
    GlimmeraStatusApi(client_).getStatusWithCompletionHandler(
        [self, completion](std::shared_ptr<GlimmeraStatus> status, const GlimmeraError* error) {
            // The error is copied because the posted block runs after this handler has returned,
            // when the pointer may no longer be valid. A reply with neither status nor error
            // counts as a failure too.
            std::optional<fnd::Error> failure;
            if (error)
                failure = ToError(*error);
            else if (!status)
                failure = fnd::Error{kErrorDomain, -2, "The camera sent no status.", {}};
            fnd::RunLoop::main().post([self, completion, status, failure] {
                auto camera = self.lock();
                if (!camera) return;
                // The new status is stored before the completion runs. A failed read leaves the
                // previous status and the connected flag as they were.
                if (!failure) camera->applyStatus(status);
                if (completion) completion(failure ? &*failure : nullptr);
            });
        });
}

void GlimmeraCamera::applyStatus(std::shared_ptr<GlimmeraStatus> status)
{
    // Compares camera states, not device words: a change from word 1 to word 7 stays kIdle and
    // calls nobody.
    const int32_t before = state();
    status_ = std::move(status);
    const int32_t after = state();
    if (after != before && statusCallback_) statusCallback_(after);
}

void GlimmeraCamera::shutdown()
{
    if (pollTimer_) pollTimer_->invalidate();
    // Dropping the timer as well as stopping it lets the next start-up create a new one.
    pollTimer_.reset();
    starting_ = false;
    status_.reset();
    markConnected(false);
}

int32_t GlimmeraCamera::state() const
{
    if (starting_) return kConnecting;
    if (!isConnected() || !status_ || !status_->state()) return kNoState;
    return cameraStateForDeviceState(status_->state()->value());
}

std::string GlimmeraCamera::nameForUI() const
{
    const EquipmentSettings::Ptr& preset = equipmentSettings();
    const std::string name = preset ? preset->name().value_or("") : std::string();
    return name.empty() ? "Glimmera" : name;
}

std::string GlimmeraCamera::busyStatusForUI() const
{
    // Only the words that map to kBusy or kBusyOther have a text; the others give an empty string,
    // as does a missing status.
    if (!status_ || !status_->state()) return {};
    switch (status_->state()->value()) {
    case kDisplayUIShowing: return "The camera's display menu is open.";
    case kDemoRunning: return "Running the camera's demonstration...";
    case kAdjustingCameraTemp: return "Adjusting the camera's temperature...";
    default: return {};
    }
}

bool GlimmeraCamera::canResumeCapture() const
{
    // Answers from the last status read, so it can lag behind the device by a poll interval;
    // without a status or its camera part the answer is false.
    return status_ && status_->camera() && status_->camera()->canResumeStack();
}

bool GlimmeraCamera::respondsTo(Optional operation) const
{
    // Names the optional operations this class overrides; the list must change together with those
    // overrides.
    return operation == Optional::pauseCapture || operation == Optional::resumeCapture ||
           operation == Optional::takeSnapshot;
}

CameraProtocol::DoneCallback GlimmeraCamera::thenRefresh(DoneCallback done)
{
    std::weak_ptr<GlimmeraCamera> self = weakSelf();
    return [self, done](bool success, const fnd::Error* error) {
        // Callers pass the address of a local error, so it is copied here before the work moves to
        // the main loop.
        std::optional<fnd::Error> failure;
        if (error) failure = *error;
        fnd::RunLoop::main().post([self, done, success, failure] {
            // The done callback runs even if the camera has gone meanwhile; only the refresh needs
            // it. Refreshing at once shows the command's effect without waiting for the next poll.
            if (done) done(success, failure ? &*failure : nullptr);
            if (auto camera = self.lock()) camera->refreshStatus();
        });
    };
}

void GlimmeraCamera::beginCapture(DoneCallback done)
{
    // With no client no request is sent, and the base class handles the callback.
    if (!client_) return CameraProtocol::cancelCapture(std::move(done));
    auto finished = thenRefresh(std::move(done));
    // Stacking starts with solving off and no object name.
    GlimmeraCameraApi(client_).cameraImageStackStartWithSolve_objectName_completionHandler(
        false, std::nullopt, [finished](const GlimmeraError* error) {
            if (!error) return finished(true, nullptr);
            const fnd::Error failure = ToError(*error);
            finished(false, &failure);
        });
}

void GlimmeraCamera::cancelBusyOperation(DoneCallback done)
{
    // The device offers no way to stop what keeps it busy: the caller hears that.
    CameraProtocol::cancelCapture(std::move(done));
}

void GlimmeraCamera::pauseCapture(DoneCallback done)
{
    // The explicit class name selects the base version; a plain call would come back to this
    // override without end. Resuming and taking a snapshot do the same.
    if (!client_) return CameraProtocol::pauseCapture(std::move(done));
    auto finished = thenRefresh(std::move(done));
    GlimmeraCameraApi(client_).cameraImageStackPauseWithCompletionHandler([finished](const GlimmeraError* error) {
        if (!error) return finished(true, nullptr);
        const fnd::Error failure = ToError(*error);
        finished(false, &failure);
    });
}

void GlimmeraCamera::resumeCapture(DoneCallback done)
{
    if (!client_) return CameraProtocol::resumeCapture(std::move(done));
    auto finished = thenRefresh(std::move(done));
    GlimmeraCameraApi(client_).cameraImageStackResumeWithCompletionHandler([finished](const GlimmeraError* error) {
        if (!error) return finished(true, nullptr);
        const fnd::Error failure = ToError(*error);
        finished(false, &failure);
    });
}

void GlimmeraCamera::takeSnapshot(DoneCallback done)
{
    if (!client_) return CameraProtocol::takeSnapshot(std::move(done));
    auto finished = thenRefresh(std::move(done));
    std::weak_ptr<GlimmeraCamera> self = weakSelf();
    GlimmeraCameraApi(client_).cameraImageStackSnapshotWithCompletionHandler(
        [finished, self](std::shared_ptr<GlimmeraImageMetadata> image, const GlimmeraError* error) {
            if (error) {
                const fnd::Error failure = ToError(*error);
                return finished(false, &failure);
            }
            // The image announcement is posted before the result, so it is queued ahead of the
            // done callback. A missing image or an empty identifier skips the announcement, yet
            // the snapshot still counts as a success.
            if (image) {
                const std::string identifier = image->imageId().value_or("");
                fnd::RunLoop::main().post([self, identifier] {
                    auto camera = self.lock();
                    if (camera && camera->imageCallback_ && !identifier.empty()) camera->imageCallback_(identifier);
                });
            }
            finished(true, nullptr);
        });
}

}  // namespace app
