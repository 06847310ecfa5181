// The name (SSID) of the Wi-Fi network this computer is joined to, asked of NetworkManager over
// D-Bus: its devices, the active access point of a Wi-Fi device, and that point's SSID. The
// program asks on the system bus; tests run a stand-in service on a private bus.
#pragma once

#include <functional>
#include <optional>
#include <string>

class QDBusConnection;

namespace dev {

class WiFiNetworkName {
public:
    // Blocks for the answers (each bounded by the timeout). None when no Wi-Fi device is joined
    // to a network or when NetworkManager does not answer.
    static std::optional<std::string> query(const QDBusConnection& bus, int timeoutMs = 2000);
    // The same on the system bus in a worker thread; the completion runs on that thread.
    static void queryInBackground(std::function<void(std::optional<std::string>)> completion);
};

}  // namespace dev
