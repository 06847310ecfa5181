#pragma once

#include <GlimmeraApi/GlimmeraGain.h>
#include <GlimmeraApi/GlimmeraObject.h>

// The camera's part of the device status.
class GlimmeraStatusCamera : public GlimmeraObject {
    GLIMMERA_PROPERTY(bool, canResumeStack, CanResumeStack) = false;
    GLIMMERA_PROPERTY(std::optional<double>, fanPower, FanPower);
    GLIMMERA_PROPERTY(std::shared_ptr<GlimmeraGain>, gain, Gain);
    GLIMMERA_PROPERTY(bool, saveRawFITS, SaveRawFITS) = true;
    GLIMMERA_PROPERTY(std::optional<double>, subExposureTime, SubExposureTime);
    GLIMMERA_PROPERTY(std::optional<double>, totalAccumulatedTime, TotalAccumulatedTime);
    GLIMMERA_PROPERTY(std::optional<double>, currentTemp, CurrentTemp);
    GLIMMERA_PROPERTY(std::optional<double>, targetTemp, TargetTemp);
    GLIMMERA_PROPERTY(std::optional<nlohmann::json>, validTemps, ValidTemps);
    GLIMMERA_PROPERTY(std::optional<nlohmann::json>, validExposureTimes, ValidExposureTimes);

public:
    const GlimmeraPropertyList& properties() const override;
};
