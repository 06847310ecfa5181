/*
 * Turns a camera description into typed members. Loading from the cache goes through the base
 * class and comes back to fromJson here, which reads the shared error members before the camera's
 * own. It returns true whatever it found, so hasRequiredFields decides whether the description can
 * be used.
 */
#include "CameraGetCameraInfoResponsePayload.h"

#include "RecordReading.h"

namespace Halcyon {

bool CameraGetCameraInfoResponsePayload::parseText(const std::string& text) { return ParseRecordText(*this, text); }

bool CameraGetCameraInfoResponsePayload::fromJson(const nlohmann::json& value)
{
    // Comes before the object check because the base call sets filled, even for a non-object.
    BaseResponsePayload::fromJson(value);
    if (!value.is_object()) return true;
    ReadMember(value, "CameraModel", cameraModel);
    ReadMember(value, "DefaultIso", defaultIso);
    ReadMember(value, "IsColor", isColor);
    ReadMember(value, "MaxImageWidth", maxImageWidth);
    ReadMember(value, "MaxImageHeight", maxImageHeight);
    ReadMember(value, "PixelSize", pixelSize);
    ReadMember(value, "MaxBinning", maxBinning);
    ReadMember(value, "MinExposure", minExposure);
    ReadMember(value, "MaxExposure", maxExposure);
    ReadMember(value, "MinIso", minIso);
    ReadMember(value, "MaxIso", maxIso);
    ReadMember(value, "MaxRedBalance", maxRedBalance);
    ReadMember(value, "MaxGreenBalance", maxGreenBalance);
    ReadMember(value, "MaxBlueBalance", maxBlueBalance);
    ReadMember(value, "SdkVersion", sdkVersion);
    ReadMember(value, "FirmwareVersion", firmwareVersion);
    ReadMember(value, "FpgaVersion", fpgaVersion);
    return true;
}

bool CameraGetCameraInfoResponsePayload::hasRequiredFields() const
{
    // The default ISO and the three version texts are optional: a description lacking only those
    // is complete. The error code is not consulted.
    return filled && cameraModel.present && isColor.present && maxImageWidth.present && maxImageHeight.present &&
           pixelSize.present && maxBinning.present && minExposure.present && maxExposure.present && minIso.present &&
           maxIso.present && maxRedBalance.present && maxGreenBalance.present && maxBlueBalance.present;
}

bool CameraGetCameraInfoResponsePayload::loadLatest() { return loadLatestOf("Camera", "GetCameraInfo"); }

}  // namespace Halcyon
