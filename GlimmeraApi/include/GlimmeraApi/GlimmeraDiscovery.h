#pragma once

#include <GlimmeraApi/GlimmeraObject.h>

// The fixed facts by which a caller recognises the device on a network.
class GlimmeraDiscovery : public GlimmeraObject {
    GLIMMERA_PROPERTY(std::optional<std::string>, modelNamePrefix, ModelNamePrefix) = std::string("Glimmera");
    GLIMMERA_PROPERTY(std::optional<std::string>, adHocSSIDPrefix, AdHocSSIDPrefix) = std::string("Glimmera-");
    GLIMMERA_PROPERTY(std::optional<std::string>, adHocIPAddress, AdHocIPAddress) = std::string("10.42.42.1");
    GLIMMERA_PROPERTY(std::optional<std::string>, mdnsPrefix, MdnsPrefix) = std::string("glimmera");

public:
    const GlimmeraPropertyList& properties() const override;
};
