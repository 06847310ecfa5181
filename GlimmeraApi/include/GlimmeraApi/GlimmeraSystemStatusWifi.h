#pragma once

#include <GlimmeraApi/GlimmeraObject.h>
#include <GlimmeraApi/GlimmeraWifiBand.h>
#include <GlimmeraApi/GlimmeraWifiSecurity.h>

// The Wi-Fi part of the system status.
class GlimmeraSystemStatusWifi : public GlimmeraObject {
    GLIMMERA_PROPERTY(std::shared_ptr<GlimmeraWifiBand>, band, Band);
    GLIMMERA_PROPERTY(std::shared_ptr<GlimmeraWifiSecurity>, security, Security);
    GLIMMERA_PROPERTY(std::optional<std::string>, connectedIpAddress, ConnectedIpAddress);
    GLIMMERA_PROPERTY(std::optional<std::string>, connectedSsid, ConnectedSsid);
    GLIMMERA_PROPERTY(bool, directMode, DirectMode) = false;
    GLIMMERA_PROPERTY(std::optional<std::string>, directSsid, DirectSsid);
    GLIMMERA_PROPERTY(std::optional<double>, signalStrength, SignalStrength);

public:
    const GlimmeraPropertyList& properties() const override;
};
