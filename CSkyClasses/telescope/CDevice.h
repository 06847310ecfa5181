// One device on an ASCOM Alpaca or INDI server: its kind, name, identifier and device number,
// its capability word and the client identifier sent with every Alpaca request.
#pragma once

#include <map>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "CDeviceConnection.h"

class CDevice : public CDeviceConnection {
public:
    // Capability bits filled by the Alpaca and INDI drivers.
    enum : uint32_t {
        CanSetTimeAndLocation = 0x1,
        CanSlewEquatorial = 0x4,
        CanSlewHorizon = 0x8,
        CanSyncEquatorial = 0x10,
        CanSyncHorizon = 0x20,
        CanPark = 0x40,
        CanSetTracking = 0x100,
        CanMoveAxes = 0x200,
        CanSetAxisRates = 0x400,
    };

    explicit CDevice(const std::string& deviceType);
    uint32_t clientId() override;
    ~CDevice() override;
    void configure(const CDeviceConfig& config) override;
    virtual uint32_t hasCapability(uint32_t mask) const { return capabilities & mask; }

    // Finds and connects the device on its Alpaca or INDI server; other protocols are connected
    // at once. 0 or a telescope result code.
    int connectDevice();

    // Alpaca device requests on "/api/v<version>/<type>/<number>/<name>".
    nlohmann::json alpacaGet(const char* name, int* status);
    nlohmann::json alpacaPut(const char* name, std::map<std::string, std::string>& parameters, int* status);
    bool alpacaGetBool(const char* name, int* status);
    nlohmann::json alpacaPutNumber(const char* name, const char* key, double value, int* status);
    nlohmann::json alpacaPutText(const char* name, const char* key, const std::string& text, int* status);

    // Sends the site and the time to Alpaca and INDI mounts; nothing for other protocols.
    int setSiteAndTime(double jd, double timeZoneDays, double longitude, double latitude);

    uint32_t capabilities = 0;
    int32_t autoDetectType = 1;
    std::string deviceName;
    std::string deviceType;
    int32_t deviceNumber = -1;
    std::string uniqueId;
    int32_t clientIdValue = 0;

private:
    int connectAlpacaDevice();
    int connectIndiDevice();
    int setIndiSiteAndTime(const std::string& utc, double timeZoneDays, double longitude, double latitude);
};
