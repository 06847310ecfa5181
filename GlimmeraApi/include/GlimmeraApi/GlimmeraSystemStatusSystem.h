#pragma once

#include <GlimmeraApi/GlimmeraObject.h>

// Model, serial number and software versions of the device.
class GlimmeraSystemStatusSystem : public GlimmeraObject {
    GLIMMERA_PROPERTY(std::optional<std::string>, firmwareVersion, FirmwareVersion);
    GLIMMERA_PROPERTY(std::optional<std::string>, modelName, ModelName);
    GLIMMERA_PROPERTY(std::optional<std::string>, modelNumber, ModelNumber);
    GLIMMERA_PROPERTY(std::optional<std::string>, serialNumber, SerialNumber);
    GLIMMERA_PROPERTY(std::optional<std::string>, coreSoftwareVersion, CoreSoftwareVersion);

public:
    const GlimmeraPropertyList& properties() const override;
};
