#pragma once

#include <GlimmeraApi/GlimmeraAstrometryData.h>
#include <GlimmeraApi/GlimmeraObject.h>
#include <GlimmeraApi/GlimmeraResponse500ErrorInfo.h>

// The plate solver's part of the device status.
class GlimmeraStatusAstrometry : public GlimmeraObject {
    GLIMMERA_PROPERTY(std::shared_ptr<GlimmeraAstrometryData>, astrometryData, AstrometryData);
    GLIMMERA_PROPERTY(std::shared_ptr<GlimmeraResponse500ErrorInfo>, errorInfo, ErrorInfo);
    GLIMMERA_PROPERTY(std::optional<double>, timestamp, Timestamp);

public:
    const GlimmeraPropertyList& properties() const override;
};
