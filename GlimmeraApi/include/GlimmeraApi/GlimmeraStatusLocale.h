#pragma once

#include <GlimmeraApi/GlimmeraObject.h>

// The locale's part of the device status.
class GlimmeraStatusLocale : public GlimmeraObject {
    GLIMMERA_PROPERTY(std::optional<std::string>, region, Region);

public:
    const GlimmeraPropertyList& properties() const override;
};
