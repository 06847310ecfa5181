/*
 * Runs one camera connection from the selected preset to its listeners. A connect asks the
 * provider for the preset, reuses or replaces the current camera, announces "opening" and starts
 * the camera up; the reply then leads to "opened" or to failed(). Callbacks that arrive later hold
 * a weak reference to alive_ and do nothing once the session is gone.
 */
#include "CameraSession.h"

#include "GlimmeraCamera.h"

#include <Utility.h>

#include <RunLoop.h>

#include <algorithm>

namespace app {

namespace {

// Not owned: whoever registers a session must set null here before destroying it.
CameraSession* applicationSession = nullptr;

// Replaces the first marker only; a text without the marker comes back unchanged.
std::string Replace(std::string text, const std::string& marker, const std::string& value)
{
    const size_t at = text.find(marker);
    if (at != std::string::npos) text.replace(at, marker.size(), value);
    return text;
}

}  // namespace

CameraSession::CameraSession(PresetProvider selectedCameraSettings)
    : selectedCameraSettings_(std::move(selectedCameraSettings)), factory_(createConnectedCamera)
{}

CameraSession* CameraSession::application() { return applicationSession; }

void CameraSession::setApplication(CameraSession* session) { applicationSession = session; }

// The cast yields null when the device made for the preset is not a ConnectedCamera, which
// connecting treats as a failed attempt.
std::shared_ptr<ConnectedCamera> CameraSession::createConnectedCamera(EquipmentSettings::Ptr preset)
{
    return std::dynamic_pointer_cast<ConnectedCamera>(
        ConnectedDevice::createConnectedCameraFromEquipmentSettings(std::move(preset)));
}

void CameraSession::alert(SessionAlert a) const
{
    if (presentAlert_)
        presentAlert_(a);
    else
        TelescopeSession::showKitAlert(std::move(a));
}

void CameraSession::connectToCameraShowingFeedback(bool feedback)
{
    EquipmentSettings::Ptr preset = selectedCameraSettings_ ? selectedCameraSettings_() : nullptr;
    // Without a preset no attempt starts: the listeners hear nothing and an existing connection
    // stays as it is.
    if (!preset) {
        kit::Utility::showAlertWithMessage(QStringLiteral("No cameras or imagers configured!"));
        return;
    }
    // The connection is kept only while its settings carry the selected preset's id; one without
    // settings is replaced.
    const bool reuse = pCameraConnection_ && pCameraConnection_->equipmentSettings() &&
                       pCameraConnection_->equipmentSettings()->matchesId(preset->getUniqueId());
    if (!reuse) {
        if (pCameraConnection_) pCameraConnection_->disconnect();
        pCameraConnection_ = factory_ ? factory_(preset) : nullptr;
    }
    // A listener may replace pCameraConnection_ while being told "opening"; this copy keeps the
    // attempt on the camera it began with.
    std::shared_ptr<ConnectedCamera> camera = pCameraConnection_;
    // An already connected camera ends the call silently, with neither "opening" nor "opened".
    if (camera && camera->isConnected()) return;

    if (camera) camera->startWaitingForNextCameraState(ConnectedCamera::kConnecting);
    callCameraConnectionListenersConnectionOpening();
    if (!camera) {
        // No camera kind serves this preset: the attempt fails rather than staying "opening".
        const fnd::Error error{kErrorDomain, -1, "This camera preset has no camera connection.", {}};
        failed(error, feedback, preset->name().value_or("camera"));
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    camera->startupShowingFeedback_callback(feedback, [this, alive, camera, feedback](const fnd::Error* error) {
        if (alive.expired()) return;
        if (error) {
            failed(*error, feedback, camera->nameForUI());
            return;
        }
        callCameraConnectionListenersConnectionOpened();
    });
}

// Reached both when no camera could be made and when start-up reports an error. Without feedback
// only the listeners learn of it.
void CameraSession::failed(const fnd::Error& error, bool feedback, const std::string& cameraName)
{
    if (feedback) {
        SessionAlert a;
        a.title = "Connection Error";
        a.message = Replace("Please check your that your %@ is powered on and the connection settings are correct.",
                            "%@", cameraName);
        std::weak_ptr<bool> alive = alive_;
        // The alert can outlast the session, hence the check before retrying. A retry always asks
        // for feedback, so a second failure shows the alert again.
        a.actions.push_back({"Try Again", SessionAlert::Style::Default, [this, alive] {
                                 if (!alive.expired()) connectToCameraShowingFeedback(true);
                             }});
        a.actions.push_back({"Cancel", SessionAlert::Style::Cancel, nullptr});
        // Posted to the main run loop instead of shown here, so telling the listeners below does
        // not wait on the alert.
        fnd::RunLoop::main().post([this, alive, a] {
            if (!alive.expired()) alert(a);
        });
    }
    // Ends the wait begun before start-up; there is no connection to stop when the factory made
    // none.
    if (pCameraConnection_) pCameraConnection_->stopWaitingForNextCameraState();
    callCameraConnectionListenersConnectionFailedWithError(error);
}

// The camera object is kept after shutdown, so reconnecting with the same preset reuses it.
// Listeners are told "closed" even if there was no connection.
void CameraSession::disconnectCameraForBackgroundModeOnly(bool backgroundOnly)
{
    if (pCameraConnection_) {
        pCameraConnection_->stopWaitingForNextCameraState();
        pCameraConnection_->shutdown();
    }
    // The focal length survives a background disconnect and returns to 0 on a full one.
    if (!backgroundOnly) plateSolveFocalLengthForSession_ = 0;
    callCameraConnectionListenersConnectionClosed(backgroundOnly);
}

// Null and already registered listeners are ignored, so each is called once per event. The
// pointers are not owned: a listener must remove itself before it is destroyed.
void CameraSession::addCameraConnectionListener(CameraConnectionListener* listener)
{
    if (!listener) return;
    if (cameraConnectionListeners_.empty()) cameraConnectionListeners_.reserve(1);
    if (std::find(cameraConnectionListeners_.begin(), cameraConnectionListeners_.end(), listener) ==
        cameraConnectionListeners_.end())
        cameraConnectionListeners_.push_back(listener);
}

void CameraSession::removeCameraConnectionListener(CameraConnectionListener* listener)
{
    std::erase(cameraConnectionListeners_, listener);
}

// Iterates over a copy, as do the three methods below, so a listener may add or remove listeners
// during the call. One removed meanwhile is still called in this round and must live until it
// ends.
void CameraSession::callCameraConnectionListenersConnectionOpening()
{
    const auto listeners = cameraConnectionListeners_;
    for (CameraConnectionListener* listener : listeners) listener->cameraConnectionOpening();
}

void CameraSession::callCameraConnectionListenersConnectionOpened()
{
    const auto listeners = cameraConnectionListeners_;
    for (CameraConnectionListener* listener : listeners) listener->cameraConnectionOpened();
}

void CameraSession::callCameraConnectionListenersConnectionFailedWithError(const fnd::Error& error)
{
    const auto listeners = cameraConnectionListeners_;
    for (CameraConnectionListener* listener : listeners) listener->cameraConnectionFailedWithError(error);
}

void CameraSession::callCameraConnectionListenersConnectionClosed(bool backgroundOnly)
{
    const auto listeners = cameraConnectionListeners_;
    for (CameraConnectionListener* listener : listeners) listener->cameraConnectionClosed(backgroundOnly);
}

}  // namespace app
