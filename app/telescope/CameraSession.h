// The application's camera connection life cycle: one current connection to the camera or imager
// preset selected on the chart screen, connect with or without user feedback, disconnect fully or
// for the background only, and the listeners told of every step. The program makes one and keeps
// it beside the telescope session; screens reach it through application().
//
// A connection ends either in "opened" or in "failed": a preset for which the factory makes no
// camera, and a camera whose start-up fails, both tell the listeners "failed" and, with feedback,
// show the "Connection Error" alert.
#pragma once

#include "CameraConnectionListener.h"
#include "ConnectedCamera.h"
#include "TelescopeSession.h"

#include <functional>
#include <memory>
#include <vector>

namespace app {

class CameraSession {
public:
    using PresetProvider = std::function<EquipmentSettings::Ptr()>;
    using CameraFactory = std::function<std::shared_ptr<ConnectedCamera>(EquipmentSettings::Ptr)>;
    using AlertPresenter = std::function<void(const SessionAlert&)>;

    static constexpr const char* kErrorDomain = "CameraConnection";

    // The provider answers the chart screen's selected camera preset (none when there is none).
    explicit CameraSession(PresetProvider selectedCameraSettings);

    // The program's session, when it made one.
    static CameraSession* application();
    static void setApplication(CameraSession* session);

    // The factory's camera for a preset: the Glimmera camera for protocol 2000, else none.
    static std::shared_ptr<ConnectedCamera> createConnectedCamera(EquipmentSettings::Ptr preset);

    void connectToCamera() { connectToCameraShowingFeedback(false); }
    void connectToCameraShowingFeedback(bool feedback);
    void reconnectCameraAfterBackgrounding() { connectToCameraShowingFeedback(false); }
    void disconnectCamera() { disconnectCameraForBackgroundModeOnly(false); }
    void disconnectCameraForBackgroundModeOnly(bool backgroundOnly);

    void addCameraConnectionListener(CameraConnectionListener* listener);
    void removeCameraConnectionListener(CameraConnectionListener* listener);
    void callCameraConnectionListenersConnectionOpening();
    void callCameraConnectionListenersConnectionOpened();
    void callCameraConnectionListenersConnectionFailedWithError(const fnd::Error& error);
    void callCameraConnectionListenersConnectionClosed(bool backgroundOnly);

    const std::shared_ptr<ConnectedCamera>& pCameraConnection() const { return pCameraConnection_; }
    // The preset list drops the connection before the selected camera preset is edited.
    void setPCameraConnection(std::shared_ptr<ConnectedCamera> connection)
    {
        pCameraConnection_ = std::move(connection);
    }
    bool cameraConnected() const { return pCameraConnection_ && pCameraConnection_->isConnected(); }
    bool reconnectCamera() const { return reconnectCamera_; }
    void setReconnectCamera(bool reconnect) { reconnectCamera_ = reconnect; }
    double plateSolveFocalLengthForSession() const { return plateSolveFocalLengthForSession_; }
    void setPlateSolveFocalLengthForSession(double focalLength) { plateSolveFocalLengthForSession_ = focalLength; }

    // Seams: the camera factory (createConnectedCamera by default) and the alert presenter (the
    // kit's alert by default).
    void setCameraFactory(CameraFactory factory) { factory_ = std::move(factory); }
    void setAlertPresenter(AlertPresenter presenter) { presentAlert_ = std::move(presenter); }

private:
    void failed(const fnd::Error& error, bool feedback, const std::string& cameraName);
    void alert(SessionAlert alert) const;

    PresetProvider selectedCameraSettings_;
    CameraFactory factory_;
    AlertPresenter presentAlert_;
    std::shared_ptr<ConnectedCamera> pCameraConnection_;
    std::vector<CameraConnectionListener*> cameraConnectionListeners_;
    bool reconnectCamera_ = false;
    double plateSolveFocalLengthForSession_ = 0;
    // Work that comes back later (start-up replies, alerts) checks that the session still lives.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
