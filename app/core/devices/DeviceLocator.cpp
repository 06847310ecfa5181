/*
 * Fetches one position fix at a time and hands it to the callbacks that were waiting for it.
 * locate() queues a callback and starts a manager if none runs; the manager's authorisation, fix
 * and failure calls then drive the rest, and finish() removes the manager. That removal is posted
 * to the main run loop, since a manager must not be destroyed inside its own call. Requests queued
 * in between are started again by finish().
 */
#include "DeviceLocator.h"

#include "AtlasPlaces.h"
#include "LocationService.h"
#include "RunLoop.h"

#include <chrono>
#include <cstdio>

namespace app {

DeviceLocator::DeviceLocator() : unavailableReason_(dev::LocationManager::unavailableReason()) {}

DeviceLocator::~DeviceLocator()
{
    uninstallLocationService();
    // A posted finish() captures this, so it must not outlive the object.
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
    finish();
}

void DeviceLocator::locate(Found found)
{
    if (!unavailableReason_.empty()) return;
    waiting_.push_back(std::move(found));
    if (manager_) return;
    manager_ = dev::LocationManager::make();
    manager_->setDelegate(this);
    // An undecided permission is answered later through the delegate call; a decided one is
    // handled at once by making that same call here.
    if (manager_->authorizationStatus() == dev::AuthorizationStatus::NotDetermined)
        manager_->requestWhenInUseAuthorization();
    else
        locationManagerDidChangeAuthorization(manager_.get());
}

void DeviceLocator::locationManagerDidChangeAuthorization(dev::LocationManager* manager)
{
    if (manager != manager_.get()) return;
    const dev::AuthorizationStatus status = manager->authorizationStatus();
    if (dev::LocationManager::isAuthorized(status))
        manager->startUpdatingLocation();
    else if (status != dev::AuthorizationStatus::NotDetermined)
        // Refused: nothing comes; the manager goes after this call has returned.
        fnd::RunLoop::main().performAfter(0, this, "finish", [this] { finish(); });
}

void DeviceLocator::locationManager_didUpdateLocations(dev::LocationManager* manager,
                                                       const std::vector<dev::DeviceLocation>& locations)
{
    if (manager != manager_.get() || locations.empty()) return;
    mostRecent_ = locations.back();
    // The list is taken out before the callbacks run, so a callback that calls locate() adds to a
    // fresh list, which finish() serves with a new manager.
    std::vector<Found> found = std::move(waiting_);
    waiting_.clear();
    // One fix a request; the manager goes once the source's call has returned.
    manager->stopUpdatingLocation();
    fnd::RunLoop::main().performAfter(0, this, "finish", [this] { finish(); });
    const dev::DeviceLocation fix = *mostRecent_;
    for (const Found& f : found)
        if (f) f(fix);
}

void DeviceLocator::locationManager_didFailWithError(dev::LocationManager* manager, const fnd::Error& error)
{
    if (manager != manager_.get()) return;
    std::fprintf(stderr, "zenithara: no device location: %s\n", error.description().c_str());
    manager->stopUpdatingLocation();
    waiting_.clear();
    fnd::RunLoop::main().performAfter(0, this, "finish", [this] { finish(); });
}

void DeviceLocator::finish()
{
    if (!manager_) return;
    manager_->setDelegate(nullptr);
    manager_->stopUpdatingLocation();
    manager_.reset();
    // Requests made after the fix or the failure ask again.
    if (!waiting_.empty()) {
        // locate() appends to waiting_, so the loop must run over a separate list.
        std::vector<Found> again = std::move(waiting_);
        waiting_.clear();
        for (Found& f : again) locate(std::move(f));
    }
}

void DeviceLocator::installAsLocationService(std::function<void()> fixCame)
{
    installed_ = true;
    LocationService::setProvider([this, fixCame]() -> std::optional<LocationFix> {
        if (mostRecent_) {
            LocationFix fix;
            fix.latitude = mostRecent_->latitude;
            fix.longitude = mostRecent_->longitude;
            fix.altitude = mostRecent_->altitude.value_or(0);
            using namespace std::chrono;
            const double now = duration<double>(system_clock::now().time_since_epoch()).count();
            fix.timeZoneHours = AtlasPlaces::standardTimeZoneHours(fix.latitude, fix.longitude, now);
            return fix;
        }
        // The provider may be asked repeatedly before a fix comes; this check keeps it from
        // queueing another callback each time.
        if (!locating())
            locate([fixCame](const dev::DeviceLocation&) {
                if (fixCame) fixCame();
            });
        return std::nullopt;
    });
}

void DeviceLocator::uninstallLocationService()
{
    if (!installed_) return;
    installed_ = false;
    LocationService::setProvider(nullptr);
}

}  // namespace app
