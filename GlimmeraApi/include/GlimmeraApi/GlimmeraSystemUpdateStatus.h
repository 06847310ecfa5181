#pragma once

#include <GlimmeraApi/GlimmeraObject.h>
#include <GlimmeraApi/GlimmeraSystemUpdateState.h>

// The progress of a software update.
class GlimmeraSystemUpdateStatus : public GlimmeraObject {
    GLIMMERA_PROPERTY(std::shared_ptr<GlimmeraSystemUpdateState>, state, State);
    GLIMMERA_PROPERTY(std::optional<double>, progress, Progress);
    GLIMMERA_PROPERTY(std::optional<std::string>, version, Version);
    GLIMMERA_PROPERTY(std::optional<double>, errorCode, ErrorCode);
    GLIMMERA_PROPERTY(std::optional<std::string>, errorMessage, ErrorMessage);

public:
    const GlimmeraPropertyList& properties() const override;
};
