// One configured or discovered device: where it is, which protocol it speaks and its identity on
// its server. Copied by value and kept in vectors.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

struct CDeviceConfig {
    std::string host;
    uint16_t port = 0;
    std::string url;
    int32_t protocolId = 0;
    int32_t autoDetectType = 1;  // 0 discovered, 1 address and port, 2 URL
    std::string deviceType;  // lower case, "telescope" for mounts
    std::string deviceName;
    std::string uniqueId;
    int32_t deviceNumber = -1;

    CDeviceConfig() = default;
    CDeviceConfig(const std::string& host, uint16_t port, const std::string& deviceType, int32_t protocolId,
                  const std::string& deviceName, int32_t autoDetectType);
    // One element of an Alpaca "configureddevices" reply.
    CDeviceConfig(const std::string& host, uint16_t port, const nlohmann::json& element, int32_t autoDetectType);

    std::string displayName() const;
};
