#pragma once

#include <GlimmeraApi/GlimmeraObject.h>

// The SD card's part of the device status.
class GlimmeraStatusSdCard : public GlimmeraObject {
    GLIMMERA_PROPERTY(bool, available, Available) = false;
    GLIMMERA_PROPERTY(std::optional<double>, totalSpace, TotalSpace);
    GLIMMERA_PROPERTY(std::optional<double>, freeSpace, FreeSpace);

public:
    const GlimmeraPropertyList& properties() const override;
};
