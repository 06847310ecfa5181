/*
 * Finds a device on the network and checks that it answers over HTTP. Connecting either tests the
 * preset's stored address or runs a chain of detection steps, while scanning collects a list of
 * devices; both rest on validateConnection_andPortNum_withCompletion. Results travel through
 * handlers in which a present host means success. Pending callbacks hold a shared pointer to the
 * device, so it must be owned by a shared_ptr before any of this starts. The service browse
 * differs in that its handler waits in a member until the browser's delegate calls collect it.
 */
#include "ConnectedDevice.h"

#include "GlimmeraCamera.h"

#include <NetworkDiscovery.h>
#include <RunLoop.h>
#include <URLSession.h>

#include <QUrl>

#include <cstdio>
#include <map>

namespace app {

// In seconds. One value for all devices, read when a browse starts, so a change affects later
// browses and not a running one.
double ConnectedDevice::browseTimeout = 10;

namespace {
constexpr const char* kBrowseTimeoutSelector = "browseTimeout";
}

std::shared_ptr<ConnectedDevice> ConnectedDevice::createConnectedDeviceFromEquipmentSettings(
    EquipmentSettings::Ptr preset)
{
    return std::make_shared<ConnectedDevice>(std::move(preset));
}

std::shared_ptr<ConnectedDevice> ConnectedDevice::createConnectedCameraFromEquipmentSettings(
    EquipmentSettings::Ptr preset)
{
    // Null for a missing preset and for every protocol but this one, so callers must test the
    // result.
    if (preset && preset->deviceProtocolType() == EquipmentSettings::kGlimmera)
        return std::make_shared<GlimmeraCamera>(std::move(preset));
    return nullptr;
}

std::shared_ptr<ConnectedDevice> ConnectedDevice::createConnectedDeviceFromDeviceProtocolType(int protocolId)
{
    // Starts from a default preset, so a protocol without an initialiser of its own in the switch
    // keeps the default values and gets just its number.
    EquipmentSettings::Ptr preset = EquipmentSettings::createDefaultEquipmentSettings();
    switch (protocolId) {
    case EquipmentSettings::kCorvantaAux: preset->initForCorvantaAux(); break;
    case EquipmentSettings::kHalcyon: preset->initForCorvantaHalcyon(); break;
    case EquipmentSettings::kAlpaca: preset->initForAlpaca(); break;
    case EquipmentSettings::kIndi: preset->initForINDI(); break;
    case EquipmentSettings::kGlimmera: preset->initForGlimmera(); break;
    default: preset->setDeviceProtocolType(protocolId); break;
    }
    return createConnectedDeviceFromEquipmentSettings(std::move(preset));
}

void ConnectedDevice::scanForMatchingDevicesWithEquipmentSettings_andCompletionHandler(EquipmentSettings::Ptr preset,
                                                                                       DeviceListHandler handler)
{
    // This local pointer goes away on return; the pending callbacks keep the device alive until
    // the scan has reported.
    auto device = createConnectedDeviceFromEquipmentSettings(std::move(preset));
    if (!device) return handler({});
    device->scanForMatchingDevicesWithCompletionHandler(handler);
}

void ConnectedDevice::scanForMatchingDevicesWithDeviceProtocolType_andCompletionHandler(int protocolId,
                                                                                        DeviceListHandler handler)
{
    auto device = createConnectedDeviceFromDeviceProtocolType(protocolId);
    if (!device) return handler({});
    device->scanForMatchingDevicesWithCompletionHandler(handler);
}

void ConnectedDevice::validateConnectionForEquipmentSettings_withCompletionHandler(EquipmentSettings::Ptr preset,
                                                                                   ValidationHandler handler)
{
    auto device = createConnectedDeviceFromEquipmentSettings(std::move(preset));
    // The callback holds the device, which nothing else owns. It disconnects before the handler
    // runs, so the check leaves no connection behind, and passes on the error alone.
    device->connectWithCompletionHandler(
        [device, handler](const Text&, int, const Text&, const Text&, const fnd::Error* error) {
            device->disconnect();
            handler(error);
        });
}

ConnectedDevice::ConnectedDevice(EquipmentSettings::Ptr preset) : equipmentSettings_(std::move(preset)) {}

ConnectedDevice::~ConnectedDevice() = default;

// The common answer for "no host found": no host and no error. A request that failed also has no
// host but carries its error, so callers can tell the two apart.
void ConnectedDevice::reportNothing(const ConnectionHandler& handler)
{
    if (handler) handler(std::nullopt, 0, std::nullopt, std::nullopt, nullptr);
}

void ConnectedDevice::connectWithCompletionHandler(ConnectionHandler handler)
{
    // A call during a running attempt gets the empty report at once and leaves that attempt and
    // its flags alone.
    if (isConnecting_) return reportNothing(handler);
    isConnecting_ = true;
    auto self = shared_from_this();
    // Every attempt started below ends here. The flags are set before the caller's handler runs,
    // so the handler sees the new state and may start another attempt itself.
    ConnectionHandler wrapper = [self, handler](const Text& host, int port, const Text& uniqueId,
                                                const Text& deviceName, const fnd::Error* error) {
        self->isConnecting_ = false;
        self->isConnected_ = host.has_value();
        if (host) self->cacheSuccessfulConnectionForHost_andPort(*host, port);
        if (handler) handler(host, port, uniqueId, deviceName, error);
    };
    // Without settings the mode is -1, which lands in the default branch with the unknown modes.
    const int mode = equipmentSettings_ ? equipmentSettings_->deviceAutoDetectType() : -1;
    switch (mode) {
    case 0: autoDetectMatchingDeviceWithCompletionHandler(wrapper); break;
    case 1:
        validateConnection_andPortNum_withCompletion(equipmentSettings_->deviceCommIPAddress(),
                                                     equipmentSettings_->deviceCommPortNum(), wrapper);
        break;
    case 2:
        validateConnection_andPortNum_withCompletion(equipmentSettings_->deviceCommURL(),
                                                     equipmentSettings_->deviceCommPortNum(), wrapper);
        break;
    default:
        // This branch does not go through the wrapper, so it clears both flags itself; otherwise
        // isConnecting_ would block later attempts.
        isConnecting_ = false;
        isConnected_ = false;
        reportNothing(handler);
        break;
    }
}

std::optional<std::string> ConnectedDevice::buildUrlWithHostOrIPAddress_andPortNum(const std::string& host, int port)
{
    QUrl url;
    url.setScheme("http");
    // Strict mode refuses a host with characters not allowed there, such as a slash, and the test
    // below then returns nothing.
    url.setHost(QString::fromStdString(host), QUrl::StrictMode);
    if (port > 0) url.setPort(port);
    if (host.empty() || !url.isValid() || url.host().isEmpty()) return std::nullopt;
    return url.toString().toStdString();
}

void ConnectedDevice::validateConnection_andPortNum_withCompletion(const std::string& host, int port,
                                                                   ConnectionHandler handler)
{
    const std::optional<std::string> url = buildUrlWithHostOrIPAddress_andPortNum(host, port);
    if (!url) return reportNothing(handler);
    // HEAD is enough, since it matters whether the host answers and not what it sends.
    net::HTTPRequest request("HEAD", *url);
    request.timeout = kValidationTimeout;
    request.resourceTimeout = kValidationTimeout;
    // Redirects are not followed, so the result speaks for this host and not for another it points
    // to.
    request.maxRedirects = 0;
    auto self = shared_from_this();
    // The callback does not use self; holding it keeps the device alive until the reply.
    net::URLSession::shared().dataTask(std::move(request),
                                       [self, host, port, handler](const net::HTTPResponse&, const fnd::Error* error) {
                                           // A reply with an error status is still an answer from the device.
                                           if (!error || error->domain == "HTTP") {
                                               // Reports the host and port that were asked for. The
                                               // reply is not read, so there is no unique id or
                                               // device name.
                                               if (handler) handler(host, port, std::nullopt, std::nullopt, nullptr);
                                           } else if (handler) {
                                               handler(std::nullopt, 0, std::nullopt, std::nullopt, error);
                                           }
                                       });
}

void ConnectedDevice::cacheSuccessfulConnectionForHost_andPort(const std::string& host, int port)
{
    if (!equipmentSettings_) return;
    // Writes to the preset only what differs, so repeated connections to the same place leave it
    // untouched. A port found by detection replaces the stored one.
    if (equipmentSettings_->deviceCommIPAddress() != host) equipmentSettings_->setDeviceCommIPAddress(host);
    if (equipmentSettings_->deviceCommPortNum() != port) equipmentSettings_->setDeviceCommPortNum(port);
}

void ConnectedDevice::autoDetectMatchingDeviceWithCompletionHandler(ConnectionHandler handler)
{
    // The steps below read equipmentSettings_ without testing it, so this check has to come first.
    if (!equipmentSettings_ || equipmentSettings_->deviceAutoDetectType() != 0) return reportNothing(handler);
    runDetectionStep(0, std::move(handler));
}

// Each step starts only when the one before found no host; the last step's report stands.
void ConnectedDevice::runDetectionStep(size_t index, ConnectionHandler handler)
{
    using Step = void (ConnectedDevice::*)(ConnectionHandler);
    // The order counts, because the first step that finds a host ends the chain: the last known
    // address, the device's own network, advertised services, mDNS names, then UDP.
    static constexpr Step kSteps[] = {&ConnectedDevice::checkPreviousConnectionWithCompletionHandler,
                                      &ConnectedDevice::checkIfConnectedToDeviceAdHocNetworkWithCompletionHandler,
                                      &ConnectedDevice::checkForAdvertisedHTTPServicesWithCompletionHandler,
                                      &ConnectedDevice::checkForMDNSHostWithCompletionHandler,
                                      &ConnectedDevice::checkForUDPMatchWithCompletionHandler};
    auto self = shared_from_this();
    (this->*kSteps[index])([self, index, handler](const Text& host, int port, const Text& uniqueId,
                                                  const Text& deviceName, const fnd::Error* error) {
        // With five steps, index 4 is the last, and its report is passed on whatever it says. An
        // error from an earlier step is dropped when the next one starts.
        if (host || index + 1 == std::size(kSteps)) {
            if (handler) handler(host, port, uniqueId, deviceName, error);
        } else {
            self->runDetectionStep(index + 1, handler);
        }
    });
}

void ConnectedDevice::checkPreviousConnectionWithCompletionHandler(ConnectionHandler handler)
{
    // With no stored address no URL can be built, so the step reports nothing at once and
    // detection moves on without a request.
    validateConnection_andPortNum_withCompletion(equipmentSettings_->deviceCommIPAddress(),
                                                 equipmentSettings_->deviceCommPortNum(), std::move(handler));
}

void ConnectedDevice::checkIfConnectedToDeviceAdHocNetworkWithCompletionHandler(ConnectionHandler handler)
{
    const Text address = autoDetectAdHocIPAddress();
    // A device type that names no ad hoc address skips this step.
    if (!address || address->empty()) return reportNothing(handler);
    validateConnection_andPortNum_withCompletion(*address, equipmentSettings_->deviceCommPortNum(), std::move(handler));
}

void ConnectedDevice::checkForMDNSHostWithCompletionHandler(ConnectionHandler handler)
{
    // Passing true ends the scan at the first host that answers, so later names are not tried.
    scanForMDNSHostsReturningOnFirstValidMatch_withCompletionHandler(
        true, [handler](std::vector<CDeviceConfig> devices) {
            if (devices.size() > 1)
                std::fprintf(stderr, "checkForMDNSHostWithCompletionHandler: More than one validated device\n");
            if (devices.empty()) return reportNothing(handler);
            const CDeviceConfig& first = devices.front();
            if (handler) handler(first.host, first.port, first.uniqueId, first.deviceName, nullptr);
        });
}

// This implementation searches nothing. As the last detection step, its empty report becomes the
// result of the whole chain.
void ConnectedDevice::checkForUDPMatchWithCompletionHandler(ConnectionHandler handler) { reportNothing(handler); }

CDeviceConfig ConnectedDevice::recordForHost(const std::string& host) const
{
    // Reads the settings unchecked, so callers must have made sure that they exist. The port is
    // cut to 16 bits.
    return CDeviceConfig(host, static_cast<uint16_t>(devicePort()), deviceTypeStdString(),
                         equipmentSettings_->deviceProtocolType(), "", 0);
}

void ConnectedDevice::scanForMatchingDevicesWithCompletionHandler(DeviceListHandler handler)
{
    // Scanning serves presets set to auto-detect; for others the list is empty.
    if (!equipmentSettings_ || equipmentSettings_->deviceAutoDetectType() != 0) return handler({});
    auto self = shared_from_this();
    checkIfConnectedToDeviceAdHocNetworkWithCompletionHandler(
        [self, handler](const Text& host, int, const Text& uniqueId, const Text& deviceName, const fnd::Error*) {
            // An answer at the ad hoc address ends the scan with that one device. Otherwise all
            // mDNS hosts are tried, and UDP only when none of them answered.
            if (host) {
                CDeviceConfig record = self->recordForHost(*host);
                if (uniqueId) record.uniqueId = *uniqueId;
                if (deviceName) record.deviceName = *deviceName;
                return handler({record});
            }
            self->scanForMDNSHostsReturningOnFirstValidMatch_withCompletionHandler(
                false, [self, handler](std::vector<CDeviceConfig> devices) {
                    if (!devices.empty()) return handler(std::move(devices));
                    self->scanForUDPMatchWithCompletionHandler(handler);
                });
        });
}

void ConnectedDevice::scanForMDNSHostsReturningOnFirstValidMatch_withCompletionHandler(bool firstValidMatch,
                                                                                       DeviceListHandler handler)
{
    const Text prefix = autoDetectMDNSPrefix();
    if (!prefix || prefix->empty()) return handler({});
    std::map<std::string, std::string> names;  // in ascending byte order of the name
    // Fills names before it returns, so the calling thread waits for it. A result of zero or less
    // ends the scan with an empty list.
    if (ResolveMdnsHosts(prefix->c_str(), names, 3) <= 0) return handler({});
    std::vector<CDeviceConfig> records;
    // Just the key, the host name, is used. The map's order makes the order of validation, and so
    // the first match, repeatable.
    for (const auto& entry : names) records.push_back(recordForHost(entry.first));
    validateMatchingDevices_andMoveTo_returningOnFirstValidMatch_withCompletionHandler(std::move(records), {},
                                                                                       firstValidMatch, handler);
}

void ConnectedDevice::scanForUDPMatchWithCompletionHandler(DeviceListHandler handler) { handler({}); }

void ConnectedDevice::validateMatchingDevices_andMoveTo_returningOnFirstValidMatch_withCompletionHandler(
    std::vector<CDeviceConfig> toValidate, std::vector<CDeviceConfig> validated, bool firstValidMatch,
    DeviceListHandler handler)
{
    // Takes one record per call and calls itself from the reply, so there is one request at a time
    // and the results keep the order of the records.
    if (toValidate.empty()) return handler(std::move(validated));
    const CDeviceConfig record = toValidate.front();
    toValidate.erase(toValidate.begin());
    auto self = shared_from_this();
    validateConnection_andPortNum_withCompletion(
        record.host, equipmentSettings_->deviceCommPortNum(),
        [self, record, toValidate, validated, firstValidMatch, handler](
            const Text& host, int, const Text& uniqueId, const Text& deviceName, const fnd::Error*) mutable {
            if (host) {
                CDeviceConfig copy = record;
                if (uniqueId) copy.uniqueId = *uniqueId;
                if (deviceName) copy.deviceName = *deviceName;
                validated.push_back(std::move(copy));
            }
            // With three records of which the second answers, firstValidMatch ends after two
            // requests with one record; without it all three are asked. A host that does not
            // answer is just left out.
            if (toValidate.empty() || (firstValidMatch && !validated.empty())) return handler(std::move(validated));
            self->validateMatchingDevices_andMoveTo_returningOnFirstValidMatch_withCompletionHandler(
                std::move(toValidate), std::move(validated), firstValidMatch, handler);
        });
}

// The browse of advertised HTTP services. A search that finds no matching service would never end
// by itself, so this program stops the browser after browseTimeout seconds.
void ConnectedDevice::checkForAdvertisedHTTPServicesWithCompletionHandler(ConnectionHandler handler)
{
    // The browser answers through delegate calls, so the handler waits in this member until the
    // search stops or fails.
    networkConnectionCompletionHandler_ = std::move(handler);
    serviceBrowser_ = NetServiceBrowser::make();
    serviceBrowser_->setDelegate(std::static_pointer_cast<NetServiceBrowserDelegate>(shared_from_this()));
    // Cancels the time limit of an earlier browse, which would otherwise stop the new browser too
    // early.
    endBrowseTimeout();
    auto self = shared_from_this();
    fnd::RunLoop::main().performAfter(browseTimeout, this, kBrowseTimeoutSelector, [self] {
        // Stopping is not yet the report: the handler is called from
        // netServiceBrowserDidStopSearch.
        if (self->serviceBrowser_) self->serviceBrowser_->stop();
    });
    // Comes last, so that the delegate and the time limit are in place before the first callback.
    serviceBrowser_->searchForServicesOfType_inDomain("_http._tcp.", "local.");
}

void ConnectedDevice::endBrowseTimeout()
{
    fnd::RunLoop::main().cancelPreviousPerformRequests(this, kBrowseTimeoutSelector);
}

void ConnectedDevice::netServiceBrowserWillSearch(NetServiceBrowser&)
{
    // Drops the services of an earlier search, which would otherwise be taken for results of this
    // one.
    discoveredServices_.clear();
    std::fprintf(stderr, "Browser started searching.\n");
}

void ConnectedDevice::netServiceBrowser_didFindService_moreComing(NetServiceBrowser&,
                                                                  const std::shared_ptr<NetService>& service, bool)
{
    service->setDelegate(std::static_pointer_cast<NetServiceBrowserDelegate>(shared_from_this()));
    // The list keeps the service alive while it resolves and shows removeService whether other
    // candidates are left.
    discoveredServices_.push_back(service);
    service->resolveWithTimeout(kResolveTimeout);
}

void ConnectedDevice::removeService(const std::shared_ptr<NetService>& service)
{
    std::erase(discoveredServices_, service);
    // With the last candidate gone the search ends here, without waiting for the time limit.
    if (discoveredServices_.empty() && serviceBrowser_) serviceBrowser_->stop();
}

void ConnectedDevice::netServiceDidResolveAddress(const std::shared_ptr<NetService>& service)
{
    for (const std::string& address : service->ipv4Addresses())
        std::fprintf(stderr, "IPv4 address: %s\n", address.c_str());
    const Text prefix = autoDetectMDNSPrefix();
    // The prefix may stand anywhere in the host name, not just at its start.
    if (prefix && !prefix->empty() && service->hostName().find(*prefix) != std::string::npos) {
        // The list must be cut down to the match before the stop, because the stop callback tries
        // the first service in it.
        discoveredServices_ = {service};
        if (serviceBrowser_) serviceBrowser_->stop();
        return;
    }
    removeService(service);
}

void ConnectedDevice::netService_didNotResolve(const std::shared_ptr<NetService>& service, const fnd::Error& error)
{
    std::fprintf(stderr, "Failed to resolve %s: %s\n", service->name().c_str(), error.description().c_str());
    // A service that fails to resolve is treated like one that does not match, so it cannot hold
    // up the end of the search.
    removeService(service);
}

void ConnectedDevice::netServiceBrowser_didNotSearch(NetServiceBrowser&, const fnd::Error& error)
{
    endBrowseTimeout();
    // The handler is taken out and the member cleared before the call. So it runs once, and a new
    // browse started from inside it can store its own handler.
    ConnectionHandler handler = std::move(networkConnectionCompletionHandler_);
    networkConnectionCompletionHandler_ = nullptr;
    reportNothing(handler);
    std::fprintf(stderr, "Browser failed to search: %s\n", error.description().c_str());
}

void ConnectedDevice::netServiceBrowserDidStopSearch(NetServiceBrowser&)
{
    endBrowseTimeout();
    ConnectionHandler handler = std::move(networkConnectionCompletionHandler_);
    networkConnectionCompletionHandler_ = nullptr;
    // Without a waiting handler the result was already reported or taken, and the stop is just
    // logged.
    if (handler) {
        if (!discoveredServices_.empty()) {
            const std::shared_ptr<NetService> first = discoveredServices_.front();
            auto self = shared_from_this();
            validateConnection_andPortNum_withCompletion(
                first->hostName(), first->port(),
                [self, handler](const Text& host, int port, const Text& uniqueId, const Text& deviceName,
                                const fnd::Error* error) {
                    // An error is passed on without a host, so the detection chain goes on to its
                    // next step.
                    if (error || !host) return handler(std::nullopt, 0, std::nullopt, std::nullopt, error);
                    // When this runs as part of a connection attempt, the wrapper there caches the
                    // same values again, which then writes nothing.
                    self->cacheSuccessfulConnectionForHost_andPort(*host, port);
                    handler(host, port, uniqueId, deviceName, nullptr);
                });
        } else {
            reportNothing(handler);
        }
    }
    std::fprintf(stderr, "Browser stopped.\n");
}

void ConnectedDevice::URLSession_taskIsWaitingForConnectivity()
{
    std::fprintf(stderr, "Waiting to connect to network...\n");
}

void ConnectedDevice::URLSession_task_didCompleteWithError(const fnd::Error*)
{
    // Ends a waiting browse with the empty report whatever the error was; with no handler waiting,
    // nothing happens.
    ConnectionHandler handler = std::move(networkConnectionCompletionHandler_);
    networkConnectionCompletionHandler_ = nullptr;
    reportNothing(handler);
}

}  // namespace app
