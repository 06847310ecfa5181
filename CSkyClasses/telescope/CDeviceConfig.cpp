#include "CDeviceConfig.h"

#include <cctype>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "EngineStrings.h"

CDeviceConfig::CDeviceConfig(const std::string& host_, uint16_t port_, const std::string& deviceType_,
                             int32_t protocolId_, const std::string& deviceName_, int32_t autoDetectType_)
    : host(host_), port(port_), protocolId(protocolId_), autoDetectType(autoDetectType_), deviceName(deviceName_)
{
    for (char c : deviceType_) deviceType += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (protocolId == 1001) uniqueId = deviceName;
}

CDeviceConfig::CDeviceConfig(const std::string& host_, uint16_t port_, const nlohmann::json& element,
                             int32_t autoDetectType_)
    : host(host_), port(port_), protocolId(1000), autoDetectType(autoDetectType_)
{
    if (!element.is_object()) return;
    if (auto t = element.find("DeviceType"); t != element.end() && t->is_string()) deviceType = t->get<std::string>();
    if (auto n = element.find("DeviceName"); n != element.end() && n->is_string()) deviceName = n->get<std::string>();
    if (auto u = element.find("UniqueID"); u != element.end() && u->is_string()) uniqueId = u->get<std::string>();
    if (auto d = element.find("DeviceNumber"); d != element.end() && d->is_number())
        deviceNumber = static_cast<int32_t>(d->get<double>());
}

std::string CDeviceConfig::displayName() const
{
    if (!deviceName.empty()) return deviceName;
    if (protocolId != 1000) return host;
    if (!uniqueId.empty()) return uniqueId;
    char text[128];
    LocalizedFormat(text, sizeof text, "Device %d", deviceNumber);
    return text;
}
