#pragma once

#include <GlimmeraApi/GlimmeraObject.h>
#include <GlimmeraApi/GlimmeraSystemStatusSystem.h>
#include <GlimmeraApi/GlimmeraSystemStatusWifi.h>

// The system status: Wi-Fi and system parts.
class GlimmeraSystemStatus : public GlimmeraObject {
    GLIMMERA_PROPERTY(std::shared_ptr<GlimmeraSystemStatusWifi>, wifi, Wifi);
    GLIMMERA_PROPERTY(std::shared_ptr<GlimmeraSystemStatusSystem>, system, System);

public:
    const GlimmeraPropertyList& properties() const override;
};
