#pragma once

#include <GlimmeraApi/GlimmeraErrorCode.h>
#include <GlimmeraApi/GlimmeraObject.h>

// The error the device reports for a failed plate solve.
class GlimmeraResponse500ErrorInfo : public GlimmeraObject {
    GLIMMERA_PROPERTY(std::shared_ptr<GlimmeraErrorCode>, errorCode, ErrorCode);
    GLIMMERA_PROPERTY(std::optional<std::string>, errorMessage, ErrorMessage);

public:
    const GlimmeraPropertyList& properties() const override;
};
