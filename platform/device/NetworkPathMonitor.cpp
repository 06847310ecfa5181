/*
 * Turns Qt's reachability and transport medium into NetworkPath values for the handler given to
 * start. The first report goes out during start itself; after that either change signal makes the
 * whole path be read afresh. The cancel method, which the destructor also runs, cuts both
 * connections and then drops the handler. Monitors come from a process-wide factory slot when it
 * is filled, else from the Qt class.
 */
#include "NetworkPathMonitor.h"

#include <QCoreApplication>
#include <QNetworkInformation>

namespace dev {

namespace {

std::function<std::unique_ptr<NetworkPathMonitor>()>& Factory()
{
    static std::function<std::unique_ptr<NetworkPathMonitor>()> factory;
    return factory;
}

NetworkPath PathOf(const QNetworkInformation* information)
{
    NetworkPath path;
    if (!information) {
        path.satisfied = true;
        return path;
    }
    const auto reachability = information->reachability();
    // An unknown state counts as reachable, so a backend that cannot tell does not make the
    // application look offline; local or site-only reach does not count.
    path.satisfied = reachability == QNetworkInformation::Reachability::Online ||
                     reachability == QNetworkInformation::Reachability::Unknown;
    const auto medium = information->transportMedium();
    path.usesWiFi = medium == QNetworkInformation::TransportMedium::WiFi;
    path.usesCellular = medium == QNetworkInformation::TransportMedium::Cellular;
    return path;
}

// The system's reachability through Qt (NetworkManager on Linux desktops), reported on the
// thread Qt's object lives on.
class SystemMonitor : public NetworkPathMonitor {
public:
    void start(UpdateHandler handler) override
    {
        handler_ = std::make_shared<UpdateHandler>(std::move(handler));
        QNetworkInformation* information = nullptr;
        // The instance stays null until a backend has been loaded, so loading comes first.
        if (QCoreApplication::instance() && QNetworkInformation::loadDefaultBackend())
            information = QNetworkInformation::instance();
        report(PathOf(information));
        if (!information) return;
        // The lambda holds a bare this, so both connections must be cut before the monitor goes.
        auto update = [this, information] { report(PathOf(information)); };
        reachability_ = QObject::connect(information, &QNetworkInformation::reachabilityChanged, update);
        medium_ = QObject::connect(information, &QNetworkInformation::transportMediumChanged, update);
    }
    void cancel() override
    {
        QObject::disconnect(reachability_);
        QObject::disconnect(medium_);
        handler_.reset();
    }
    ~SystemMonitor() override { cancel(); }

private:
    void report(const NetworkPath& path)
    {
        // The local copy keeps the function alive when the handler calls cancel from inside its
        // own call.
        if (auto handler = handler_) (*handler)(path);
    }
    std::shared_ptr<UpdateHandler> handler_;
    QMetaObject::Connection reachability_, medium_;
};

}  // namespace

std::unique_ptr<NetworkPathMonitor> NetworkPathMonitor::makeSystemMonitor()
{
    return std::make_unique<SystemMonitor>();
}

void NetworkPathMonitor::setFactory(std::function<std::unique_ptr<NetworkPathMonitor>()> factory)
{
    Factory() = std::move(factory);
}

std::unique_ptr<NetworkPathMonitor> NetworkPathMonitor::make() { return Factory() ? Factory()() : makeSystemMonitor(); }

}  // namespace dev
