#include "CDevice.h"

#include <cstdlib>
#include <ctime>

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

int CDevice::setSiteAndTime(double, double, double, double)
{
    // The Alpaca and INDI requests are not part of this build; other protocols need nothing.
    return ScopeSuccess;
}
