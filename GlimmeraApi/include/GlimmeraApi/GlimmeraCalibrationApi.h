#pragma once

#include <GlimmeraApi/GlimmeraApi.h>

extern std::string kGlimmeraCalibrationApiErrorDomain;  // "GlimmeraCalibrationApiErrorDomain"
extern int64_t kGlimmeraCalibrationApiMissingParamErrorCode;  // 234513

// Dark-frame calibration.
class GlimmeraCalibrationApi : public GlimmeraApi {
public:
    using GlimmeraApi::GlimmeraApi;

    GlimmeraHttpTaskPtr calibrateDarkFramesClearWithCompletionHandler(GlimmeraErrorHandler handler);
    GlimmeraHttpTaskPtr calibrateDarkFramesGenerateWithCompletionHandler(GlimmeraErrorHandler handler);

protected:
    std::string errorDomain() const override { return kGlimmeraCalibrationApiErrorDomain; }
    int64_t missingParamErrorCode() const override { return kGlimmeraCalibrationApiMissingParamErrorCode; }
};
