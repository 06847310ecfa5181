// The camera's description (Camera GetCameraInfo): model, sensor size and pixel size, binning,
// exposure and ISO ranges, colour balance limits and versions.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "BaseResponsePayload.h"

namespace Halcyon {

class CameraGetCameraInfoResponsePayload : public BaseResponsePayload {
public:
    bool parseText(const std::string& text) override;
    bool fromJson(const nlohmann::json& value) override;
    bool hasRequiredFields() const override;
    // The latest cached Camera GetCameraInfo message; false, with the record unchanged, when none.
    virtual bool loadLatest();

    Member<std::string> cameraModel;
    Member<int32_t> defaultIso;
    Member<bool> isColor;
    Member<int32_t> maxImageWidth;
    Member<int32_t> maxImageHeight;
    Member<double> pixelSize;
    Member<int32_t> maxBinning;
    Member<double> minExposure;
    Member<double> maxExposure;
    Member<int32_t> minIso;
    Member<int32_t> maxIso;
    Member<int32_t> maxRedBalance;
    Member<int32_t> maxGreenBalance;
    Member<int32_t> maxBlueBalance;
    Member<std::string> sdkVersion;
    Member<std::string> firmwareVersion;
    Member<std::string> fpgaVersion;
};

}  // namespace Halcyon
