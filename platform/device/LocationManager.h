// The device's position: a manager asked for authorisation, started and stopped, that tells its
// delegate of authorisation changes, of positions and of failures, always on the main thread.
// The system backend is Qt Positioning (GeoClue on desktops); with the environment variable
// ZENITHARA_NMEA_FILE set it plays that recorded NMEA file instead. Tests install a scripted
// manager through the factory to play authorisation states.
#pragma once

#include "Error.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dev {

// The values the phone platform gives its states (3 and 4 are the authorised ones).
enum class AuthorizationStatus {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    AuthorizedAlways = 3,
    AuthorizedWhenInUse = 4
};

struct DeviceLocation {
    double latitude = 0;  // degrees, north positive
    double longitude = 0;  // degrees, east positive
    std::optional<double> altitude;  // metres above sea level
    double timestamp = 0;  // seconds since 1970
};

class LocationManager;

class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void locationManagerDidChangeAuthorization(LocationManager*) {}
    virtual void locationManager_didUpdateLocations(LocationManager*, const std::vector<DeviceLocation>&) {}
    virtual void locationManager_didFailWithError(LocationManager*, const fnd::Error&) {}
};

class LocationManager {
public:
    virtual ~LocationManager() = default;

    // The delegate is not owned; a manager outlived by its delegate must be given null first.
    void setDelegate(LocationManagerDelegate* delegate) { delegate_ = delegate; }
    LocationManagerDelegate* delegate() const { return delegate_; }

    virtual AuthorizationStatus authorizationStatus() const = 0;
    // Asks the user (or the system) once; the answer comes through the delegate.
    virtual void requestWhenInUseAuthorization() = 0;
    virtual void startUpdatingLocation() = 0;
    virtual void stopUpdatingLocation() = 0;

    static bool isAuthorized(AuthorizationStatus status)
    {
        return status == AuthorizationStatus::AuthorizedAlways || status == AuthorizationStatus::AuthorizedWhenInUse;
    }

    // A new manager from the installed factory (the system's by default); null restores it.
    static std::unique_ptr<LocationManager> make();
    static void setFactory(std::function<std::unique_ptr<LocationManager>()> factory);
    static std::unique_ptr<LocationManager> makeSystemManager();
    // Why the system's manager cannot find this machine's position, or empty when it can: with
    // ZENITHARA_NMEA_FILE set, whether that file can be read; otherwise whether Qt has a
    // positioning plugin and the desktop's location service (GeoClue) is installed. Reads no
    // more than a few file names.
    static std::string systemUnavailableReason();
    // The same for the managers make() gives: empty while a factory is installed (its managers
    // decide), else the system's reason.
    static std::string unavailableReason();

protected:
    LocationManagerDelegate* delegate_ = nullptr;
};

// A manager whose authorisation answer and positions the test decides. Deliveries are posted to
// the main run loop, as the system's are.
class ScriptedLocationManager : public LocationManager {
public:
    struct Script {
        AuthorizationStatus status = AuthorizationStatus::NotDetermined;
        // What a request for authorisation turns the status into.
        AuthorizationStatus answer = AuthorizationStatus::AuthorizedWhenInUse;
        std::vector<DeviceLocation> locations;
        std::optional<fnd::Error> failure;
    };
    explicit ScriptedLocationManager(std::shared_ptr<Script> script) : script_(std::move(script)) {}

    AuthorizationStatus authorizationStatus() const override { return script_->status; }
    void requestWhenInUseAuthorization() override;
    void startUpdatingLocation() override;
    void stopUpdatingLocation() override { updating_ = false; }
    bool isUpdating() const { return updating_; }

private:
    std::shared_ptr<Script> script_;
    bool updating_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace dev
