#include "CINDIClient.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include <libindi/basedevice.h>

#include "CDeviceConfig.h"
#include "DebugLog.h"

namespace {

// Announcements logged per client: a server may announce devices and properties without end.
constexpr int kMaxLoggedAnnouncements = 200;

}  // namespace

IndiDeviceState::IndiDeviceState() : rightAscension(INFINITY), declination(INFINITY) {}

CINDIClient::CINDIClient(const std::string& host, int port) : host_(host), port_(port)
{
    // The INDI client library writes to its socket with plain writes: a server that goes away
    // between two sends would end the whole program with SIGPIPE. With the signal ignored the
    // write fails with EPIPE instead, which the library reports as a lost server. A handler the
    // program set itself is left alone.
    static std::once_flag ignorePipeSignal;
    std::call_once(ignorePipeSignal, [] {
        struct sigaction current {};
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            sigaction(SIGPIPE, &ignore, nullptr);
        }
    });
    setServer(host.c_str(), static_cast<unsigned>(port));
}

// The library's thread fills the device map under the lock; the records are cleared under it too,
// so that its last writes are ordered before they are freed.
CINDIClient::~CINDIClient()
{
    std::thread dropper;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        devices_.clear();
        dropper.swap(dropper_);
    }
    if (dropper.joinable()) dropper.join();
}

bool CINDIClient::connectWithTimeout(int timeoutSeconds)
{
    if (isServerConnected()) return true;
    // The disconnection of a server dropped before has ended before the next connection starts.
    std::thread dropper;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dropper.swap(dropper_);
    }
    if (dropper.joinable()) dropper.join();
    tooManyDevices_ = false;
    setConnectionTimeout(static_cast<uint32_t>(timeoutSeconds < 1 ? 1 : timeoutSeconds), 0);
    return connectServer();
}

std::shared_ptr<IndiDeviceState> CINDIClient::deviceState(const std::string& name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = devices_.find(name);
    return found == devices_.end() ? nullptr : found->second;
}

bool CINDIClient::findDevices(const std::string& typeText, std::vector<CDeviceConfig>& out, int waitMs)
{
    uint16_t interface = 0;
    if (typeText == "telescope")
        interface = INDI::BaseDevice::TELESCOPE_INTERFACE;
    else if (typeText == "camera")
        interface = INDI::BaseDevice::CCD_INTERFACE;
    else if (typeText == "focuser")
        interface = INDI::BaseDevice::FOCUSER_INTERFACE;
    if (!isServerConnected()) connectServer();
    // A server announces a device before its properties, and the device's kind is read from its
    // driver's description ("DRIVER_INFO"), which arrives on the library's thread a moment later:
    // until every device announced so far has it, or the time is up, the list would miss devices.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const std::vector<INDI::BaseDevice> announced = getDevices();
        const bool described =
            !announced.empty() && std::all_of(announced.begin(), announced.end(), [](const INDI::BaseDevice& device) {
                return device.getProperty("DRIVER_INFO").isValid();
            });
        if (described || !isServerConnected() || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::vector<INDI::BaseDevice> found;
    getDevices(found, interface);
    for (const INDI::BaseDevice& device : found)
        out.emplace_back(host_, static_cast<uint16_t>(port_), typeText, 1001, device.getDeviceName(), 1);
    return !found.empty();
}

bool CINDIClient::mayLog()
{
    if (!DebugLogEnabled()) return false;
    const int count = logged_++;
    if (count == kMaxLoggedAnnouncements)
        fprintf(stderr, "INDI server %s:%d: further announcements are not logged\n", host_.c_str(), port_);
    return count < kMaxLoggedAnnouncements;
}

void CINDIClient::newDevice(INDI::BaseDevice device)
{
    if (mayLog()) fprintf(stderr, "Receiving new device %s: \n", device.getDeviceName());
    const int count = ++deviceCount_;
    std::lock_guard<std::mutex> lock(mutex_);
    if (count > kMaxServerDevices) {
        if (!tooManyDevices_.exchange(true) && !dropper_.joinable()) {
            fprintf(stderr, "INDI server %s:%d announced more than %d devices: disconnected\n", host_.c_str(), port_,
                    kMaxServerDevices);
            dropper_ = std::thread([this] {
                disconnectServer();
                // The library reports only disconnections it did not start itself.
                serverDisconnected(0);
            });
        }
        return;
    }
    auto found = devices_.find(device.getDeviceName());
    // Records of devices past the bound are not kept: such a device cannot be used.
    if (found == devices_.end() && devices_.size() >= kMaxDevices) return;
    auto& state = found != devices_.end() ? found->second : devices_[device.getDeviceName()];
    if (!state) state = std::make_shared<IndiDeviceState>();
    state->coordinatesValid = 0;
    state->rightAscension = INFINITY;
    state->declination = INFINITY;
    state->present = 1;
}

void CINDIClient::removeDevice(INDI::BaseDevice device)
{
    if (mayLog()) fprintf(stderr, "Removing device %s: \n", device.getDeviceName());
    deviceCount_--;
    if (auto state = deviceState(device.getDeviceName())) {
        state->present = 0;
        state->coordinatesValid = 0;
    }
}

void CINDIClient::takeCoordinates(const INDI::Property& property)
{
    if (property.getType() != INDI_NUMBER || !property.isNameMatch("EQUATORIAL_EOD_COORD")) return;
    auto* numbers = property.getNumber();
    if (!numbers || numbers->count() < 2) return;
    auto state = deviceState(property.getDeviceName());
    if (!state) return;
    state->busy = property.getState() == IPS_BUSY;
    state->rightAscension = numbers->at(0)->getValue();
    state->declination = numbers->at(1)->getValue();
    state->coordinatesValid = 1;
}

void CINDIClient::newProperty(INDI::Property property)
{
    if (mayLog())
        fprintf(stderr, "Receving new %s %s for %s: \n", property.getTypeAsString(), property.getName(),
                property.getDeviceName());
    // A definition carries the current values too.
    takeCoordinates(property);
}

void CINDIClient::updateProperty(INDI::Property property)
{
    if (property.getType() == INDI_SWITCH && property.isNameMatch("CONNECTION")) {
        if (auto state = deviceState(property.getDeviceName())) state->connectionReplies++;
    }
    if (property.getType() == INDI_NUMBER) {
        takeCoordinates(property);
    } else if (!mayLog()) {
        return;
    } else if (auto* switches = property.getType() == INDI_SWITCH ? property.getSwitch() : nullptr) {
        for (int i = 0; i < switches->count(); i++)
            fprintf(stderr, i == 0 ? "Receiving new %s: %s = %d" : "%s, %s = %d", i == 0 ? property.getName() : "",
                    switches->at(i)->getName(), switches->at(i)->getState());
        fputc('\n', stderr);
    } else if (auto* texts = property.getType() == INDI_TEXT ? property.getText() : nullptr) {
        for (int i = 0; i < texts->count(); i++)
            fprintf(stderr, i == 0 ? "Receiving new %s: %s = %s" : "%s, %s = %s", i == 0 ? property.getName() : "",
                    texts->at(i)->getName(), texts->at(i)->getText());
        fputc('\n', stderr);
    }
}

void CINDIClient::newMessage(INDI::BaseDevice device, int messageId)
{
    if (!mayLog()) return;
    fprintf(stderr, "Receiving message from Server:\n\n########################\n%s\n########################\n\n",
            device.messageQueue(static_cast<size_t>(messageId)).c_str());
}

void CINDIClient::releaseLink(bool held)
{
    if (held) links_--;
    if (links_.load() <= 0) disconnectServer();
}

void CINDIClient::serverConnected() { DebugLog("INDI Server connected on %s:%d", host_.c_str(), port_); }

void CINDIClient::serverDisconnected(int exitCode)
{
    deviceCount_ = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [name, state] : devices_) {
            state->present = 0;
            state->coordinatesValid = 0;
        }
        devices_.clear();
    }
    DebugLog("INDI Server disconnected from %s:%d with exit_code = %d", host_.c_str(), port_, exitCode);
}

CINDIClient* GetIndiClient(const std::string& host, int port)
{
    static std::mutex registryMutex;
    static std::map<std::string, std::unique_ptr<CINDIClient>> registry;
    char key[300];
    snprintf(key, sizeof key, "%s_%d", host.c_str(), port);
    std::lock_guard<std::mutex> lock(registryMutex);
    auto& client = registry[key];
    if (!client) client = std::make_unique<CINDIClient>(host, port);
    return client.get();
}
