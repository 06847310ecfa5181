#include "CDevice.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

#include <libindi/basedevice.h>

#include <nlohmann/json.hpp>

#include "Calendars.h"
#include "CINDIClient.h"
#include "IndiDetached.h"
#include "NetworkDiscovery.h"
#include "SkyConstants.h"
#include "SocketUtilities.h"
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

namespace {

// The Universal Time of jd as "YYYY-MM-DDThh:mm:ssZ". Half a second is added so that a time on a
// whole second never reads as the second before.
std::string UtcText(double jd)
{
    int32_t year;
    int16_t month, hour, minute;
    double day, second;
    JulianDateToCalendar(&year, &month, &day, &hour, &minute, &second, 2, jd + 0.5 / 86400, 0);
    char time[64];
    snprintf(time, sizeof time, "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, static_cast<int>(day), hour, minute,
             static_cast<int>(second));
    return time;
}

}  // namespace

int CDevice::setSiteAndTime(double jd, double timeZoneDays, double longitude, double latitude)
{
    if (protocolId == 1001) return setIndiSiteAndTime(UtcText(jd), timeZoneDays, longitude, latitude);
    if (protocolId != 1000) return ScopeSuccess;
    int status = 0;
    alpacaPutNumber("sitelatitude", "SiteLatitude", latitude * kRadToDeg, &status);
    if (status != ScopeSuccess) return status;
    alpacaPutNumber("sitelongitude", "SiteLongitude", longitude * kRadToDeg, &status);
    if (status != ScopeSuccess) return status;
    alpacaPutText("utcdate", "UTCDate", UtcText(jd), &status);
    return status;
}

int CDevice::setIndiSiteAndTime(const std::string& utc, double timeZoneDays, double longitude, double latitude)
{
    CINDIClient* client = indiClient();
    INDI::BaseDevice device = client->getDevice(deviceName.c_str());
    if (!device.isValid()) return ScopeBadReply;
    // The site and time go out in detached copies: the library's thread writes the shared
    // vectors as the server reports them.
    const INDI::PropertyNumber sharedSite = device.getNumber("GEOGRAPHIC_COORD");
    if (sharedSite.isValid()) {
        INDI::PropertyNumber site = DetachedNumber(sharedSite);
        if (auto* lat = site.findWidgetByName("LAT")) lat->setValue(latitude * kRadToDeg);
        // INDI counts longitude 0 to 360 degrees east: a western site is sent as 360 less its
        // west longitude, never negative.
        double east = std::fmod(longitude * kRadToDeg, 360);
        if (east < 0) east += 360;
        if (auto* lon = site.findWidgetByName("LONG")) lon->setValue(east);
        client->sendNewNumber(site);
    }
    // The standard INDI time property (the one the capability word looks for too).
    const INDI::PropertyText sharedTime = device.getText("TIME_UTC");
    if (!sharedTime.isValid()) return ScopeSuccess;
    INDI::PropertyText time = DetachedText(sharedTime);
    auto* utcText = time.findWidgetByName("UTC");
    auto* offsetText = time.findWidgetByName("OFFSET");
    if (!utcText || !offsetText) return ScopeCommandNotSupported;
    char offset[32];
    // The standard zone offset in hours, without daylight saving.
    snprintf(offset, sizeof offset, "%0.1f", timeZoneDays * 24);
    utcText->setText(utc);
    offsetText->setText(offset);
    client->sendNewText(time);
    return ScopeSuccess;
}

int CDevice::connectDevice()
{
    if (protocolId == 1000) return connectAlpacaDevice();
    if (protocolId == 1001) {
        const int result = connectIndiDevice();
        if (result != ScopeSuccess) closeLink();
        return result;
    }
    connected = true;
    return ScopeSuccess;
}

int CDevice::connectAlpacaDevice()
{
    std::vector<CDeviceConfig> found;
    if (autoDetectType == 0) DiscoverAlpacaDevices(found);
    // Without discovery, or when it found nothing, the configured server's own list; its result
    // does not stop the attempt (the "connected" request then decides).
    if (found.empty()) findAlpacaDevices(deviceType, found, 1);
    for (const CDeviceConfig& entry : found) {
        if (!(uniqueId.empty() ? entry.deviceName == deviceName : entry.uniqueId == uniqueId)) continue;
        deviceNumber = entry.deviceNumber;
        if (autoDetectType == 0) setHost(entry.host, entry.port);
        break;
    }
    int status = 0;
    alpacaPutText("connected", "Connected", "true", &status);
    if (status != ScopeSuccess) {
        closeLink();
        return status;
    }
    connected = true;
    return ScopeSuccess;
}

namespace {

// The device's "CONNECTION" switch: 1 connected (CONNECT on, state OK), -1 refused (state Alert),
// 0 not yet.
int IndiConnectionState(INDI::BaseDevice& device)
{
    INDI::PropertySwitch connection = device.getSwitch("CONNECTION");
    if (!connection.isValid()) return 0;
    if (connection.getState() == IPS_ALERT) return -1;
    auto* connect = connection.findWidgetByName("CONNECT");
    return connect && connect->getState() == ISS_ON && connection.getState() == IPS_OK ? 1 : 0;
}

}  // namespace

int CDevice::connectIndiDevice()
{
    int result = openLink(0, 'N', 8, 1);
    if (result != ScopeSuccess) return result;
    CINDIClient* client = indiClient();
    const int seconds = static_cast<int>(timeoutMs / 1000);
    // A server announces a device with its first property, and the connect request goes out on
    // the device's connection switch, which may follow a while later on the library's thread (the
    // library drops a request for a device without it): both are waited for within the time-out.
    INDI::BaseDevice device = client->getDevice(deviceName.c_str());
    for (double deadline = GetTimeMs() + timeoutMs;
         !(device.isValid() && device.getSwitch("CONNECTION").isValid()) && GetTimeMs() < deadline;) {
        SleepMs(20);
        device = client->getDevice(deviceName.c_str());
    }
    if (!device.isValid()) return ScopeLinkNotConfigured;

    // The server answers the connect request on the client's thread; a device takes up to the
    // time-out to report itself connected.
    client->connectDevice(deviceName.c_str());
    int state = IndiConnectionState(device);
    for (double deadline = GetTimeMs() + timeoutMs; state == 0 && GetTimeMs() < deadline;) {
        SleepMs(20);
        state = IndiConnectionState(device);
    }
    if (state != 1) return ScopeBadReply;

    // Then its position of date, pushed by the server once the mount is connected.
    auto record = client->deviceState(deviceName);
    for (int waited = 0; !(record && record->coordinatesValid); waited++) {
        if (waited >= seconds * retries) return ScopeBadReply;
        SleepMs(1000);
        record = client->deviceState(deviceName);
    }

    // A device defines the rest of its properties (site, time, park, motion ...) after it reported
    // itself connected, and the telescope's capabilities are read from those definitions: on a
    // loaded machine they may still be on their way. A device answers requests in order, so its
    // answer to a second connect request follows every definition the first one brought. The
    // library sends no connect request for a device it already sees connected: this one goes out
    // in a copy of the switch. A device that never answers costs the time-out, and the
    // capabilities are then read from what arrived.
    INDI::PropertySwitch connection = device.getSwitch("CONNECTION");
    if (connection.isValid() && connection.findWidgetByName("CONNECT")) {
        const uint32_t replies = record->connectionReplies.load();
        INDI::PropertySwitch request = DetachedSwitch(connection);
        request.findWidgetByName("CONNECT")->setState(ISS_ON);
        client->sendNewSwitch(request);
        for (double deadline = GetTimeMs() + timeoutMs;
             record->connectionReplies.load() == replies && GetTimeMs() < deadline;)
            SleepMs(20);
    }
    connected = true;
    return ScopeSuccess;
}
