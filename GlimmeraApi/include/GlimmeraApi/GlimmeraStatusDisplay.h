#pragma once

#include <GlimmeraApi/GlimmeraDisplayMode.h>
#include <GlimmeraApi/GlimmeraObject.h>

// The display's part of the device status.
class GlimmeraStatusDisplay : public GlimmeraObject {
    GLIMMERA_PROPERTY(std::optional<double>, brightness, Brightness);
    GLIMMERA_PROPERTY(std::optional<double>, blackPointAdjustment, BlackPointAdjustment);
    GLIMMERA_PROPERTY(std::shared_ptr<GlimmeraDisplayMode>, mode, Mode);
    GLIMMERA_PROPERTY(bool, observationInfoOverlayEnabled, ObservationInfoOverlayEnabled) = false;
    GLIMMERA_PROPERTY(std::optional<std::string>, message, Message);

public:
    const GlimmeraPropertyList& properties() const override;
};
