#pragma once

#include <GlimmeraApi/GlimmeraObject.h>

// The error the device reports for a failed system operation.
class GlimmeraResponse500SystemErrorInfo : public GlimmeraObject {
    GLIMMERA_PROPERTY(std::optional<double>, errorCode, ErrorCode);
    GLIMMERA_PROPERTY(std::optional<std::string>, errorMessage, ErrorMessage);

public:
    const GlimmeraPropertyList& properties() const override;
};
