#include "CDevice.h"

#include <cstdlib>
#include <ctime>

#include <nlohmann/json.hpp>

#include "Calendars.h"
#include "TelescopeResults.h"

CDevice::CDevice(const std::string& deviceType_) : deviceType(deviceType_) {}

CDevice::~CDevice() = default;

uint32_t CDevice::clientId()
{
    if (clientIdValue == 0) {
        srand(static_cast<unsigned>(clock()));
        clientIdValue = rand() % 2147483647 + 1;
    }
    return static_cast<uint32_t>(clientIdValue);
}

void CDevice::configure(const CDeviceConfig& config)
{
    CDeviceConnection::configure(config);
    deviceType = config.deviceType;
    deviceName = config.deviceName;
    uniqueId = config.uniqueId;
    deviceNumber = config.deviceNumber;
    autoDetectType = config.autoDetectType;
}

namespace {

std::string DevicePath(const CDevice& d, const char* name)
{
    char path[256];
    snprintf(path, sizeof path, "/api/v%u/%s/%d/%s", d.apiVersion, d.deviceType.c_str(), d.deviceNumber, name);
    return path;
}

}  // namespace

nlohmann::json CDevice::alpacaGet(const char* name, int* status)
{
    *status = checkAlpacaApiVersion();
    if (*status != ScopeSuccess) return nullptr;
    return alpacaRequest(DevicePath(*this, name), nullptr, status);
}

nlohmann::json CDevice::alpacaPut(const char* name, std::map<std::string, std::string>& parameters, int* status)
{
    *status = checkAlpacaApiVersion();
    if (*status != ScopeSuccess) return nullptr;
    return alpacaRequest(DevicePath(*this, name), &parameters, status);
}

bool CDevice::alpacaGetBool(const char* name, int* status)
{
    const nlohmann::json reply = alpacaGet(name, status);
    if (*status != ScopeSuccess || !reply.is_object()) return false;
    const auto value = reply.find("Value");
    return value != reply.end() && value->is_boolean() && value->get<bool>();
}

nlohmann::json CDevice::alpacaPutNumber(const char* name, const char* key, double value, int* status)
{
    char text[64];
    snprintf(text, sizeof text, "%e", value);
    std::map<std::string, std::string> parameters{{key, text}};
    return alpacaPut(name, parameters, status);
}

nlohmann::json CDevice::alpacaPutText(const char* name, const char* key, const std::string& text, int* status)
{
    std::map<std::string, std::string> parameters{{key, text}};
    return alpacaPut(name, parameters, status);
}

int CDevice::setSiteAndTime(double jd, double, double longitude, double latitude)
{
    // INDI is not part of this build; protocols other than Alpaca and INDI need nothing.
    if (protocolId != 1000) return ScopeSuccess;
    int32_t year;
    int16_t month, hour, minute;
    double day, second;
    // Half a second added so that a time on a whole second never reads as the second before.
    JulianDateToCalendar(&year, &month, &day, &hour, &minute, &second, 2, jd + 0.5 / 86400, 0);
    char time[64];
    snprintf(time, sizeof time, "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, static_cast<int>(day), hour, minute,
             static_cast<int>(second));
    int status = 0;
    alpacaPutNumber("sitelatitude", "SiteLatitude", latitude * 57.29577951309679, &status);
    if (status != ScopeSuccess) return status;
    alpacaPutNumber("sitelongitude", "SiteLongitude", longitude * 57.29577951309679, &status);
    if (status != ScopeSuccess) return status;
    alpacaPutText("utcdate", "UTCDate", time, &status);
    return status;
}
