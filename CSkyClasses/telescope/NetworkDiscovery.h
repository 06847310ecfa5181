// Finding telescope devices on the local network: the Wirlo serial adapter answers a named UDP
// query with its address. The functions block their calling thread for their time-outs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Where discovery looks. By default every IPv4 interface of the machine and the adapter's port
// 4031; tests point the interfaces (and the broadcast address, GetBroadcastSettings) at loopback.
struct DiscoverySettings {
    std::function<std::vector<std::string>()> interfaceAddresses;  // empty: all IPv4 interfaces
    uint16_t wirloPort = 4031;
    uint16_t alpacaPort = 32227;
};
DiscoverySettings& GetDiscoverySettings();

bool DiscoverWirloAddress(const char* adapterName, char* outAddress, size_t outLength);

struct CDeviceConfig;
// Appends the telescopes of every Alpaca server that answers the discovery broadcast; true when
// at least one server answered with its port.
bool DiscoverAlpacaDevices(std::vector<CDeviceConfig>& out);
