#pragma once

#include <GlimmeraApi/GlimmeraObject.h>

// Whether a software update is available, and its version.
class GlimmeraSystemUpdateInfo : public GlimmeraObject {
    GLIMMERA_PROPERTY(bool, available, Available) = false;
    GLIMMERA_PROPERTY(std::optional<std::string>, version, Version);

public:
    const GlimmeraPropertyList& properties() const override;
};
