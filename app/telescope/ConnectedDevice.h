// A device on the local network that is reached over HTTP and described by an equipment preset
// (the Wi-Fi kinds of telescope and camera presets). It answers three questions for the Wi-Fi
// device screens: does a device answer at the preset's address, which devices of the preset's
// kind are on the network, and which address should a connection use (a successful address is
// written back into the preset, in memory only). It speaks no device protocol: a device answers
// when an HTTP HEAD request to its address gets any response at all.
//
// A device kind supplies detection hooks (an address on the device's own Wi-Fi network, its
// multicast-DNS host name prefix); every device this program makes is of the base kind, whose
// hooks answer none, so scanning finds nothing and automatic detection can only confirm the stored
// address. Every completion runs on the main run loop; pending work keeps the device alive.
#pragma once

#include "EquipmentSettings.h"
#include "NetServiceBrowser.h"

#include <CDeviceConfig.h>
#include <Error.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace net {
class URLSessionTask;
}

namespace app {

class ConnectedDevice : public NetServiceBrowserDelegate, public std::enable_shared_from_this<ConnectedDevice> {
public:
    using Text = std::optional<std::string>;
    // A host means that a device answered at that address; no host means no match.
    using ConnectionHandler = std::function<void(const Text& host, int port, const Text& uniqueId,
                                                 const Text& deviceName, const fnd::Error* error)>;
    using DeviceListHandler = std::function<void(std::vector<CDeviceConfig> devices)>;
    using ValidationHandler = std::function<void(const fnd::Error* error)>;

    // The time-out of one validation request, and the bound this program puts on the browse of
    // advertised services (which has none of its own and would otherwise wait for ever when no
    // service is advertised).
    static constexpr double kValidationTimeout = 5;
    static constexpr double kResolveTimeout = 5;
    static double browseTimeout;

    static std::shared_ptr<ConnectedDevice> createConnectedDeviceFromEquipmentSettings(EquipmentSettings::Ptr preset);
    // The Glimmera camera for a preset of its protocol (2000); none for every other preset.
    static std::shared_ptr<ConnectedDevice> createConnectedCameraFromEquipmentSettings(EquipmentSettings::Ptr preset);
    static std::shared_ptr<ConnectedDevice> createConnectedDeviceFromDeviceProtocolType(int protocolId);
    static void scanForMatchingDevicesWithEquipmentSettings_andCompletionHandler(EquipmentSettings::Ptr preset,
                                                                                 DeviceListHandler handler);
    static void scanForMatchingDevicesWithDeviceProtocolType_andCompletionHandler(int protocolId,
                                                                                  DeviceListHandler handler);
    // Connects a device made from this preset object (so a detected address lands in it),
    // disconnects when the result is in and passes on only the error.
    static void validateConnectionForEquipmentSettings_withCompletionHandler(EquipmentSettings::Ptr preset,
                                                                             ValidationHandler handler);

    explicit ConnectedDevice(EquipmentSettings::Ptr preset);  // initWithEquipmentSettings
    ~ConnectedDevice() override;

    void connectWithCompletionHandler(ConnectionHandler handler);
    virtual void disconnect() { isConnected_ = false; }
    bool isConnected() const { return isConnected_; }
    bool isConnecting() const { return isConnecting_; }
    const EquipmentSettings::Ptr& equipmentSettings() const { return equipmentSettings_; }
    const std::string& networkConnectionPassphrase() const { return networkConnectionPassphrase_; }
    void setNetworkConnectionPassphrase(std::string v) { networkConnectionPassphrase_ = std::move(v); }

    // A HEAD request with a 5 s time-out: any HTTP response, whatever its status, reports the host
    // and port given; a failure reports no host with its error.
    virtual void validateConnection_andPortNum_withCompletion(const std::string& host, int port,
                                                              ConnectionHandler handler);
    // "http://host" with ":port" when the port is above 0, no path; none when the host cannot
    // make a URL.
    static std::optional<std::string> buildUrlWithHostOrIPAddress_andPortNum(const std::string& host, int port);
    void cacheSuccessfulConnectionForHost_andPort(const std::string& host, int port);

    void autoDetectMatchingDeviceWithCompletionHandler(ConnectionHandler handler);
    void checkPreviousConnectionWithCompletionHandler(ConnectionHandler handler);
    void checkIfConnectedToDeviceAdHocNetworkWithCompletionHandler(ConnectionHandler handler);
    void checkForAdvertisedHTTPServicesWithCompletionHandler(ConnectionHandler handler);
    void checkForMDNSHostWithCompletionHandler(ConnectionHandler handler);
    void checkForUDPMatchWithCompletionHandler(ConnectionHandler handler);

    void scanForMatchingDevicesWithCompletionHandler(DeviceListHandler handler);
    void scanForMDNSHostsReturningOnFirstValidMatch_withCompletionHandler(bool firstValidMatch,
                                                                          DeviceListHandler handler);
    void scanForUDPMatchWithCompletionHandler(DeviceListHandler handler);
    void validateMatchingDevices_andMoveTo_returningOnFirstValidMatch_withCompletionHandler(
        std::vector<CDeviceConfig> toValidate, std::vector<CDeviceConfig> validated, bool firstValidMatch,
        DeviceListHandler handler);

    // Detection hooks of a device kind; the base answers none.
    virtual Text autoDetectAdHocIPAddress() const { return std::nullopt; }
    virtual Text autoDetectAdHocSSIDPrefix() const { return std::nullopt; }
    virtual Text autoDetectMDNSPrefix() const { return std::nullopt; }
    virtual bool autoDetectDeviceSupportsUDPDetection() const { return false; }
    virtual fnd::Error deviceErrorFromError(const fnd::Error& error) const { return error; }

    Text deviceType() const { return equipmentSettings_ ? equipmentSettings_->deviceType() : std::nullopt; }
    std::string deviceTypeStdString() const { return deviceType().value_or(""); }
    int devicePort() const { return equipmentSettings_ ? equipmentSettings_->deviceCommPortNum() : 0; }

    // The browse of advertised services.
    NetServiceBrowser* serviceBrowser() const { return serviceBrowser_.get(); }
    const std::vector<std::shared_ptr<NetService>>& discoveredServices() const { return discoveredServices_; }
    void netServiceBrowserWillSearch(NetServiceBrowser& browser) override;
    void netServiceBrowser_didFindService_moreComing(NetServiceBrowser& browser,
                                                     const std::shared_ptr<NetService>& service,
                                                     bool moreComing) override;
    void netServiceDidResolveAddress(const std::shared_ptr<NetService>& service) override;
    void netService_didNotResolve(const std::shared_ptr<NetService>& service, const fnd::Error& error) override;
    void netServiceBrowser_didNotSearch(NetServiceBrowser& browser, const fnd::Error& error) override;
    void netServiceBrowserDidStopSearch(NetServiceBrowser& browser) override;

    // Delegate calls of a URL session of the device's own; the shared session that validation
    // uses has no delegate, so nothing calls them there. A finished task makes a pending browse
    // handler report nothing.
    void URLSession_taskIsWaitingForConnectivity();
    void URLSession_task_didCompleteWithError(const fnd::Error* error);

protected:
    // For device kinds that open their own link.
    void markConnected(bool connected) { isConnected_ = connected; }

private:
    static void reportNothing(const ConnectionHandler& handler);
    CDeviceConfig recordForHost(const std::string& host) const;
    void removeService(const std::shared_ptr<NetService>& service);
    void runDetectionStep(size_t index, ConnectionHandler handler);
    void endBrowseTimeout();

    bool isConnected_ = false;
    bool isConnecting_ = false;
    EquipmentSettings::Ptr equipmentSettings_;
    ConnectionHandler networkConnectionCompletionHandler_;
    std::string networkConnectionPassphrase_;
    std::unique_ptr<NetServiceBrowser> serviceBrowser_;
    std::vector<std::shared_ptr<NetService>> discoveredServices_;
};

}  // namespace app
