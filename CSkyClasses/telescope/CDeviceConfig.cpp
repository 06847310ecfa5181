#include "CDeviceConfig.h"

#include <cctype>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "EngineStrings.h"

namespace {

// The device kind goes into request paths ("/api/v1/telescope/0/..."), where servers expect it in
// lower case; their device lists name it capitalised ("Telescope"). A kind that is not a plain
// word of letters and digits is no kind (it could change the path it is put into).
std::string DeviceKind(const std::string& text)
{
    std::string kind;
    for (char c : text) {
        if (!isalnum(static_cast<unsigned char>(c))) return {};
        kind += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    return kind;
}

}  // namespace

CDeviceConfig::CDeviceConfig(const std::string& host_, uint16_t port_, const std::string& deviceType_,
                             int32_t protocolId_, const std::string& deviceName_, int32_t autoDetectType_)
    : host(host_), port(port_), protocolId(protocolId_), autoDetectType(autoDetectType_), deviceName(deviceName_)
{
    deviceType = DeviceKind(deviceType_);
    if (protocolId == 1001) uniqueId = deviceName;
}

CDeviceConfig::CDeviceConfig(const std::string& host_, uint16_t port_, const nlohmann::json& element,
                             int32_t autoDetectType_)
    : host(host_), port(port_), protocolId(1000), autoDetectType(autoDetectType_)
{
    if (!element.is_object()) return;
    if (auto t = element.find("DeviceType"); t != element.end() && t->is_string())
        deviceType = DeviceKind(t->get<std::string>());
    if (auto n = element.find("DeviceName"); n != element.end() && n->is_string()) deviceName = n->get<std::string>();
    if (auto u = element.find("UniqueID"); u != element.end() && u->is_string()) uniqueId = u->get<std::string>();
    // A number beyond the range of device numbers leaves the entry without one.
    if (auto d = element.find("DeviceNumber"); d != element.end() && d->is_number()) {
        const double number = d->get<double>();
        if (number > -1.0 && number < 2147483648.0) deviceNumber = static_cast<int32_t>(number);
    }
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
