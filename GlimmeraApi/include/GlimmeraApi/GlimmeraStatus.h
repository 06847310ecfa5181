#pragma once

#include <GlimmeraApi/GlimmeraDeviceState.h>
#include <GlimmeraApi/GlimmeraObject.h>
#include <GlimmeraApi/GlimmeraStatusAstrometry.h>
#include <GlimmeraApi/GlimmeraStatusCalibration.h>
#include <GlimmeraApi/GlimmeraStatusCamera.h>
#include <GlimmeraApi/GlimmeraStatusDisplay.h>
#include <GlimmeraApi/GlimmeraStatusLocale.h>
#include <GlimmeraApi/GlimmeraStatusSdCard.h>

// The whole device status.
class GlimmeraStatus : public GlimmeraObject {
    GLIMMERA_PROPERTY(std::shared_ptr<GlimmeraStatusAstrometry>, astrometry, Astrometry);
    GLIMMERA_PROPERTY(std::shared_ptr<GlimmeraStatusCalibration>, calibration, Calibration);
    GLIMMERA_PROPERTY(std::shared_ptr<GlimmeraStatusCamera>, camera, Camera);
    GLIMMERA_PROPERTY(std::shared_ptr<GlimmeraStatusDisplay>, display, Display);
    GLIMMERA_PROPERTY(std::shared_ptr<GlimmeraStatusLocale>, locale, Locale);
    GLIMMERA_PROPERTY(std::shared_ptr<GlimmeraStatusSdCard>, sdCard, SdCard);
    GLIMMERA_PROPERTY(std::shared_ptr<GlimmeraDeviceState>, state, State);

public:
    const GlimmeraPropertyList& properties() const override;
};
