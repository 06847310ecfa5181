#include "NetworkDiscovery.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <netinet/in.h>

#include "CDeviceConnection.h"
#include "SocketUtilities.h"

#include <nlohmann/json.hpp>

namespace {

std::vector<std::string> Ipv4Interfaces()
{
    const DiscoverySettings& settings = GetDiscoverySettings();
    if (settings.interfaceAddresses) return settings.interfaceAddresses();
    std::vector<std::string> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return addresses;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        char dotted[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, dotted, sizeof dotted);
        addresses.push_back(dotted);
    }
    freeifaddrs(list);
    return addresses;
}

}  // namespace

DiscoverySettings& GetDiscoverySettings()
{
    static DiscoverySettings settings;
    return settings;
}

bool DiscoverWirloAddress(const char* adapterName, char* outAddress, size_t outLength)
{
    const uint16_t port = GetDiscoverySettings().wirloPort;
    char query[128];
    snprintf(query, sizeof query, "wirlo:%s?", adapterName ? adapterName : "");
    if (!adapterName || !*adapterName) snprintf(query, sizeof query, "wirlo?");
    // The answer repeats the query with its question mark turned into an at sign.
    std::string prefix(query);
    prefix.back() = '@';
    for (const std::string& local : Ipv4Interfaces()) {
        for (int attempt = 0; attempt < 3; attempt++) {
            char reply[100];
            size_t length = 0;
            if (UdpBroadcastAndReceive(local.c_str(), port, query, strlen(query), reply, sizeof reply, &length, nullptr,
                                       0, 1000) != 0)
                continue;
            if (strncmp(reply, prefix.c_str(), prefix.size()) != 0) continue;
            if (outLength > 0) snprintf(outAddress, outLength, "%s", reply + prefix.size());
            return true;
        }
    }
    return false;
}

namespace {

// The port a discovery reply names for its sender's REST server: a whole number of a TCP port;
// 0 for any other datagram.
uint16_t AlpacaReplyPort(const char* datagram, size_t length)
{
    const nlohmann::json answer = nlohmann::json::parse(datagram, datagram + length, nullptr, false);
    if (!answer.is_object()) return 0;
    auto alpacaPort = answer.find("AlpacaPort");
    if (alpacaPort == answer.end() || !alpacaPort->is_number_integer()) return 0;
    const int64_t number = alpacaPort->get<int64_t>();
    return number < 1 || number > 65535 ? 0 : static_cast<uint16_t>(number);
}

}  // namespace

bool DiscoverAlpacaDevices(std::vector<CDeviceConfig>& out)
{
    const uint16_t port = GetDiscoverySettings().alpacaPort;
    static const char kQuery[] = "alpacadiscovery1";
    bool found = false;
    for (const std::string& local : Ipv4Interfaces()) {
        for (int attempt = 0; attempt < 3; attempt++) {
            char reply[256], sender[64] = {};
            size_t length = 0;
            // Datagrams that are no reply (the query heard back, another client's query) are
            // passed over while the attempt lasts.
            if (UdpBroadcastAndReceive(local.c_str(), port, kQuery, 16, reply, sizeof reply, &length, sender,
                                       sizeof sender, 3000,
                                       [](const char* d, size_t n) { return AlpacaReplyPort(d, n) != 0; }) != 0)
                continue;
            CDeviceConnection server(1000, sender, AlpacaReplyPort(reply, length));
            server.findAlpacaDevices("telescope", out, 0);
            found = true;
            break;
        }
    }
    return found;
}

int ResolveMdnsHosts(const char* prefix, std::map<std::string, std::string>& out, int maxCount)
{
    const auto& resolve = GetDiscoverySettings().resolveHost;
    for (int number = 1; prefix && number <= maxCount; number++) {
        char name[1024];
        if (number == 1)
            snprintf(name, sizeof name, "%s.local", prefix);
        else
            snprintf(name, sizeof name, "%s-%d.local", prefix, number);
        in_addr address{};
        const int found = resolve ? resolve(name, &address, 1) : ResolveHostIPv4(name, &address, 1);
        if (found < 1) break;
        char dotted[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &address, dotted, sizeof dotted);
        out[name] = dotted;
    }
    return static_cast<int>(out.size());
}
