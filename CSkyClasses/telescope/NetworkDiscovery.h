// Finding telescope devices on the local network: the Wirlo serial adapter answers a named UDP
// query with its address. The functions block their calling thread for their time-outs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <netinet/in.h>

// Where discovery looks. By default every IPv4 interface of the machine and the adapter's port
// 4031; tests point the interfaces (and the broadcast address, GetBroadcastSettings) at loopback.
struct DiscoverySettings {
    std::function<std::vector<std::string>()> interfaceAddresses;  // empty: all IPv4 interfaces
    uint16_t wirloPort = 4031;
    uint16_t alpacaPort = 32227;
    // Name resolution of multicast-DNS host names; empty: ResolveHostIPv4. Tests put a resolver
    // of their own here so that no name query leaves the machine.
    std::function<int(const char* name, in_addr* out, int maxCount)> resolveHost;
};
DiscoverySettings& GetDiscoverySettings();

bool DiscoverWirloAddress(const char* adapterName, char* outAddress, size_t outLength);

struct CDeviceConfig;
// Appends the telescopes of every Alpaca server that answers the discovery broadcast; true when
// at least one server answered with its port.
bool DiscoverAlpacaDevices(std::vector<CDeviceConfig>& out);

// Resolves "<prefix>.local", then "<prefix>-2.local", "<prefix>-3.local" and so on, up to maxCount
// names, stopping at the first name that does not resolve. Each resolved name is stored with its
// first IPv4 address (dotted text) under the name; the result is the number of entries in out.
int ResolveMdnsHosts(const char* prefix, std::map<std::string, std::string>& out, int maxCount);
