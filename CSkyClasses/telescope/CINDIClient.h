// The application's INDI client: one per server (GetIndiClient), shared by every device that
// points at that server. The INDI library's own thread announces devices and pushes property
// values; this class keeps the number of devices announced and, per device, whether it is present
// and its latest equatorial position of date, in atomics the telescope's thread reads.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <libindi/baseclient.h>

struct CDeviceConfig;

struct IndiDeviceState {
    std::atomic<uint8_t> present{0};
    std::atomic<uint8_t> coordinatesValid{0};
    std::atomic<uint8_t> busy{0};
    std::atomic<double> rightAscension;  // hours, of date; +infinity until received
    std::atomic<double> declination;  // degrees, of date; +infinity until received
    // Values of the device's "CONNECTION" switch received: each answer to a connect request counts.
    std::atomic<uint32_t> connectionReplies{0};
    IndiDeviceState();
};

class CINDIClient : public INDI::BaseClient {
public:
    // Device records kept per server; a server announcing more is hostile or broken.
    static constexpr size_t kMaxDevices = 256;
    // Devices a server may announce before the client lets go of it. The INDI library keeps every
    // device it hears of (some 5 kB each, with no bound of its own), so a server announcing more
    // than this is disconnected: the library's list then stops growing (it keeps what it read
    // until then, about this many). A real set-up has a handful.
    static constexpr int kMaxServerDevices = 4096;

    CINDIClient(const std::string& host, int port);
    ~CINDIClient() override;

    // Connects to the server within timeoutSeconds (at least 1) unless already connected.
    bool connectWithTimeout(int timeoutSeconds);

    // The device's record, or none when the server never announced it.
    std::shared_ptr<IndiDeviceState> deviceState(const std::string& name);

    // Appends a configuration (protocol 1001, this server) for every device of the kind
    // ("telescope", "camera" or "focuser"); connects first, and waits up to waitMs for the kinds
    // of the devices announced. True when the list is not empty.
    bool findDevices(const std::string& typeText, std::vector<CDeviceConfig>& out, int waitMs);

    int deviceCount() const { return deviceCount_.load(); }
    // Whether the last connection was closed for announcing more than kMaxServerDevices.
    bool disconnectedForTooManyDevices() const { return tooManyDevices_.load(); }
    // The device records kept (at most kMaxDevices).
    size_t recordCount()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return devices_.size();
    }

    // The links that hold the server connection: one link letting go of a server that other links
    // (another device, a connected telescope) still use leaves it connected; when the last lets
    // go, or a link that held nothing closes while none holds it, the server is disconnected.
    void holdLink() { links_++; }
    void releaseLink(bool held);

protected:
    void newDevice(INDI::BaseDevice device) override;
    void removeDevice(INDI::BaseDevice device) override;
    void newProperty(INDI::Property property) override;
    void updateProperty(INDI::Property property) override;
    void removeProperty(INDI::Property) override {}
    void newMessage(INDI::BaseDevice device, int messageId) override;
    void serverConnected() override;
    void serverDisconnected(int exitCode) override;

private:
    void takeCoordinates(const INDI::Property& property);
    // Whether one more announcement may go to the log (the first kMaxLoggedAnnouncements).
    bool mayLog();

    std::string host_;
    int port_;
    std::atomic<int> deviceCount_{0};
    std::atomic<int> links_{0};
    std::atomic<int> logged_{0};
    std::atomic<bool> tooManyDevices_{false};
    // Disconnects a server that announced too many devices: the library waits for its own thread
    // when disconnecting, so that cannot happen on it.
    std::thread dropper_;
    // The map itself changes on the library's thread while the telescope's thread looks records
    // up, so it is guarded; the records are shared so a reader keeps its copy alive.
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<IndiDeviceState>> devices_;
};

// The process-wide client of the server at host:port, made on first request.
CINDIClient* GetIndiClient(const std::string& host, int port);
