#pragma once

#include <GlimmeraApi/GlimmeraObject.h>
#include <GlimmeraApi/GlimmeraWifiBand.h>

// One Wi-Fi network the device sees.
class GlimmeraVisibleNetwork : public GlimmeraObject {
    GLIMMERA_PROPERTY(std::shared_ptr<GlimmeraWifiBand>, band, Band);
    GLIMMERA_PROPERTY(std::optional<double>, signal, Signal);
    GLIMMERA_PROPERTY(std::optional<std::string>, sSID, SSID);
    GLIMMERA_PROPERTY(bool, secure, Secure) = false;

public:
    const GlimmeraPropertyList& properties() const override;
};
