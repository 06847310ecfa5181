// The machine's position for the screens that ask for it: the saved event's "Use Device
// Location" and "Current Location" at start. One location manager of the platform (Qt
// Positioning: GeoClue, or a recorded NMEA file) is asked for one fix at a time and the most
// recent fix is kept. Asking never waits: the fix comes later on the main loop, or never (no
// service, access refused, a failure).
#pragma once

#include "LocationManager.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

class DeviceLocator : public dev::LocationManagerDelegate {
public:
    using Found = std::function<void(const dev::DeviceLocation&)>;

    DeviceLocator();
    ~DeviceLocator() override;
    DeviceLocator(const DeviceLocator&) = delete;
    DeviceLocator& operator=(const DeviceLocator&) = delete;

    // Why this machine's position cannot be had (no location service); empty when it may be.
    const std::string& unavailableReason() const { return unavailableReason_; }
    // Asks for a fix; found runs on the main loop when one comes. Requests made while one runs
    // share its fix; a failure drops them.
    void locate(Found found);
    bool locating() const { return manager_ != nullptr; }
    const std::optional<dev::DeviceLocation>& mostRecent() const { return mostRecent_; }

    // The settings' "Current Location": the location service answers with the most recent fix
    // and, while it has none, asks for one and answers with the time zone's city meanwhile; the
    // fix, when it comes, is announced through fixCame (the program hands it to its chart, which
    // takes it while its settings still name "Current Location").
    void installAsLocationService(std::function<void()> fixCame);
    void uninstallLocationService();

    void locationManagerDidChangeAuthorization(dev::LocationManager* manager) override;
    void locationManager_didUpdateLocations(dev::LocationManager* manager,
                                            const std::vector<dev::DeviceLocation>& locations) override;
    void locationManager_didFailWithError(dev::LocationManager* manager, const fnd::Error& error) override;

private:
    void finish();

    std::string unavailableReason_;
    std::unique_ptr<dev::LocationManager> manager_;
    std::vector<Found> waiting_;
    std::optional<dev::DeviceLocation> mostRecent_;
    bool installed_ = false;
};

}  // namespace app
