// Watches the network path: whether the device can reach the network and over which kind of
// interface. The real backend follows the system's reachability (QNetworkInformation); tests
// script one. Updates may arrive on any thread.
#pragma once

#include <functional>
#include <memory>

namespace dev {

struct NetworkPath {
    bool satisfied = false;
    bool usesWiFi = false;
    bool usesCellular = false;
};

class NetworkPathMonitor {
public:
    using UpdateHandler = std::function<void(const NetworkPath& path)>;
    virtual ~NetworkPathMonitor() = default;
    // Starts reporting: the current path at once, then every change. Any thread may be the
    // handler's.
    virtual void start(UpdateHandler handler) = 0;
    virtual void cancel() = 0;

    // The system's monitor; a monitor that reports a satisfied path of another kind when the
    // system offers no reachability backend.
    static std::unique_ptr<NetworkPathMonitor> makeSystemMonitor();
    // Makes the monitors the application starts (tests install a scripted one); null restores
    // the system's.
    static void setFactory(std::function<std::unique_ptr<NetworkPathMonitor>()> factory);
    static std::unique_ptr<NetworkPathMonitor> make();
};

}  // namespace dev
