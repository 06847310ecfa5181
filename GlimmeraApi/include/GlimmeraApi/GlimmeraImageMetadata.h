#pragma once

#include <GlimmeraApi/GlimmeraAstrometryData.h>
#include <GlimmeraApi/GlimmeraGain.h>
#include <GlimmeraApi/GlimmeraObject.h>

// One image stored on the device.
class GlimmeraImageMetadata : public GlimmeraObject {
    GLIMMERA_PROPERTY(std::optional<std::string>, imageId, ImageId);
    GLIMMERA_PROPERTY(std::optional<std::string>, uuid, Uuid);
    GLIMMERA_PROPERTY(std::optional<std::string>, path, Path);
    GLIMMERA_PROPERTY(std::optional<std::string>, thumbnail, Thumbnail);
    GLIMMERA_PROPERTY(std::optional<double>, stackCount, StackCount);
    GLIMMERA_PROPERTY(std::shared_ptr<GlimmeraGain>, gain, Gain);
    GLIMMERA_PROPERTY(std::optional<double>, subExposureTime, SubExposureTime);
    GLIMMERA_PROPERTY(std::optional<GlimmeraDate>, isoTimestamp, IsoTimestamp);
    GLIMMERA_PROPERTY(std::shared_ptr<GlimmeraAstrometryData>, astrometryData, AstrometryData);

public:
    const GlimmeraPropertyList& properties() const override;
};
