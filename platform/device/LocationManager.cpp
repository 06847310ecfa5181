/*
 * Supplies location managers, either from an installed factory or backed by Qt Positioning, and
 * the scripted manager that tests use. In both kinds a request for authorisation changes the
 * status at once, while the delegate hears of it in a later turn of the main run loop; updates
 * start only once the status is an authorised one. Posted calls hold a weak reference to a token
 * owned by the manager, so a manager destroyed in the meantime is not touched.
 */
#include "LocationManager.h"

#include "RunLoop.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>
#include <QObject>
#include <QPointer>

#include <cmath>
#include <cstdlib>

namespace dev {

namespace {

// A static inside the function is built on first use, so a factory can be installed even during
// the start-up of other static objects.
std::function<std::unique_ptr<LocationManager>()>& Factory()
{
    static std::function<std::unique_ptr<LocationManager>()> factory;
    return factory;
}

// The altitude stays empty for a two-dimensional fix or a NaN height. Qt's milliseconds become
// seconds, 1500 giving 1.5, and an invalid time becomes 0.
DeviceLocation FromQt(const QGeoPositionInfo& info)
{
    DeviceLocation location;
    location.latitude = info.coordinate().latitude();
    location.longitude = info.coordinate().longitude();
    if (info.coordinate().type() == QGeoCoordinate::Coordinate3D && !std::isnan(info.coordinate().altitude()))
        location.altitude = info.coordinate().altitude();
    location.timestamp = info.timestamp().isValid() ? info.timestamp().toMSecsSinceEpoch() / 1000.0 : 0;
    return location;
}

// Qt Positioning: the system's default source, or a recorded NMEA file played as if live.
class QtLocationManager : public LocationManager {
public:
    QtLocationManager()
    {
        const char* nmea = std::getenv("ZENITHARA_NMEA_FILE");
        if (nmea && *nmea) {
            auto* file = new QFile(QString::fromLocal8Bit(nmea));
            // When the recorded file cannot be opened, source_ stays null; the system's source is
            // not used in its place.
            if (file->open(QIODevice::ReadOnly)) {
                auto* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode);
                source->setDevice(file);
                // Deleting the source now closes and deletes the file as well.
                file->setParent(source);
                source_ = source;
            } else {
                delete file;
            }
        } else {
            source_ = QGeoPositionInfoSource::createDefaultSource(nullptr);
        }
        // Without a source the manager is Restricted for good: a request then returns early and
        // starting does nothing.
        status_ = source_ ? AuthorizationStatus::NotDetermined : AuthorizationStatus::Restricted;
        if (!source_) return;
        // The source is also the context object of both connections, so they end when the
        // destructor deletes it and the captured this is not used afterwards.
        QObject::connect(source_, &QGeoPositionInfoSource::positionUpdated, source_,
                         [this](const QGeoPositionInfo& info) {
                             // Drops positions that still arrive after stopUpdatingLocation().
                             if (!updating_ || !info.isValid()) return;
                             if (delegate_) delegate_->locationManager_didUpdateLocations(this, {FromQt(info)});
                         });
        QObject::connect(
            source_, &QGeoPositionInfoSource::errorOccurred, source_, [this](QGeoPositionInfoSource::Error error) {
                // The first access error reports the changed authorisation and then the failure;
                // later ones report the failure only. Once Denied, neither a new request nor a new
                // start has any effect.
                if (error == QGeoPositionInfoSource::AccessError && status_ != AuthorizationStatus::Denied) {
                    status_ = AuthorizationStatus::Denied;
                    if (delegate_) delegate_->locationManagerDidChangeAuthorization(this);
                }
                // Tested again because the delegate may have cleared itself during the call above.
                if (delegate_)
                    delegate_->locationManager_didFailWithError(
                        this, fnd::Error{"QGeoPositionInfoSource", int(error), "position source error"});
            });
    }
    ~QtLocationManager() override { delete source_; }

    AuthorizationStatus authorizationStatus() const override { return status_; }
    void requestWhenInUseAuthorization() override
    {
        // The desktop asks its user itself (GeoClue's agent) when the source starts; a source that
        // exists counts as allowed until it reports an access error.
        if (status_ != AuthorizationStatus::NotDetermined) return;
        status_ = AuthorizationStatus::AuthorizedWhenInUse;
        // The token is tested before delegate_, since reading a member of a destroyed manager
        // would be undefined. The delegate told is the one set when the call runs, not when it was
        // posted.
        fnd::RunLoop::main().post([this, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.lock() && delegate_) delegate_->locationManagerDidChangeAuthorization(this);
        });
    }
    void startUpdatingLocation() override
    {
        if (!source_ || !isAuthorized(status_)) return;
        updating_ = true;
        source_->startUpdates();
    }
    void stopUpdatingLocation() override
    {
        updating_ = false;
        if (source_) source_->stopUpdates();
    }

private:
    QGeoPositionInfoSource* source_ = nullptr;
    AuthorizationStatus status_ = AuthorizationStatus::NotDetermined;
    bool updating_ = false;
    // Only its lifetime matters; the bool's value is not read.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

// An empty factory, as left by setFactory(nullptr), selects the system's manager.
std::unique_ptr<LocationManager> LocationManager::make() { return Factory() ? Factory()() : makeSystemManager(); }

void LocationManager::setFactory(std::function<std::unique_ptr<LocationManager>()> factory)
{
    Factory() = std::move(factory);
}

std::unique_ptr<LocationManager> LocationManager::makeSystemManager() { return std::make_unique<QtLocationManager>(); }

std::string LocationManager::unavailableReason() { return Factory() ? std::string() : systemUnavailableReason(); }

std::string LocationManager::systemUnavailableReason()
{
    // The same variable that makes the constructor play a file decides here, so the reason matches
    // the source that would be used.
    const char* nmea = std::getenv("ZENITHARA_NMEA_FILE");
    if (nmea && *nmea)
        return QFileInfo(QString::fromLocal8Bit(nmea)).isReadable() ? std::string()
                                                                    : "The recorded positions file cannot be read.";
    const QStringList sources = QGeoPositionInfoSource::availableSources();
    if (sources.isEmpty()) return "This computer has no positioning plugin.";
    // Another plugin without GeoClue counts as able to give a position; only GeoClue needs the
    // check for an installed service.
    if (!sources.contains("geoclue2")) return {};
    // GeoClue is started by the system bus when asked; its service file says it is installed.
    for (const char* folder : {"/usr/share/dbus-1/system-services", "/usr/local/share/dbus-1/system-services",
                               "/usr/lib/dbus-1/system-services"})
        if (QFileInfo::exists(QString(folder) + "/org.freedesktop.GeoClue2.service")) return {};
    return "This computer has no location service (GeoClue is not installed).";
}

void ScriptedLocationManager::requestWhenInUseAuthorization()
{
    if (script_->status != AuthorizationStatus::NotDetermined) return;
    // The script is shared with the test, which sees the new status there at once. The delegate is
    // told whatever the answer is, a refusal included.
    script_->status = script_->answer;
    fnd::RunLoop::main().post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock() && delegate_) delegate_->locationManagerDidChangeAuthorization(this);
    });
}

void ScriptedLocationManager::startUpdatingLocation()
{
    if (!isAuthorized(script_->status)) return;
    updating_ = true;
    // The conditions and the script are read when the call runs: a stop before then cancels the
    // delivery, and positions added after the start are included. A failure wins over positions,
    // all positions go out in one call, and a script with neither stays silent.
    fnd::RunLoop::main().post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock() || !updating_ || !delegate_) return;
        if (script_->failure)
            delegate_->locationManager_didFailWithError(this, *script_->failure);
        else if (!script_->locations.empty())
            delegate_->locationManager_didUpdateLocations(this, script_->locations);
    });
}

}  // namespace dev
