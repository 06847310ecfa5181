#pragma once

#include <GlimmeraApi/GlimmeraApi.h>
#include <GlimmeraApi/GlimmeraImageMetadata.h>

extern std::string kGlimmeraCameraApiErrorDomain;  // "GlimmeraCameraApiErrorDomain"
extern int64_t kGlimmeraCameraApiMissingParamErrorCode;  // 234513

// The camera: image stacking, cooling, exposure, fan, gain and raw FITS saving.
class GlimmeraCameraApi : public GlimmeraApi {
public:
    using GlimmeraApi::GlimmeraApi;

    GlimmeraHttpTaskPtr cameraImageStackPauseWithCompletionHandler(GlimmeraErrorHandler handler);
    GlimmeraHttpTaskPtr cameraImageStackResumeWithCompletionHandler(GlimmeraErrorHandler handler);
    GlimmeraHttpTaskPtr cameraImageStackSnapshotWithCompletionHandler(
        GlimmeraModelHandler<GlimmeraImageMetadata> handler);
    GlimmeraHttpTaskPtr cameraImageStackStartWithSolve_objectName_completionHandler(
        bool solve, std::optional<std::string> objectName, GlimmeraErrorHandler handler);
    GlimmeraHttpTaskPtr setCameraCoolingTargetWithEnabled_degrees_completionHandler(bool enabled,
                                                                                    std::optional<double> degrees,
                                                                                    GlimmeraErrorHandler handler);
    GlimmeraHttpTaskPtr setCameraExposureTimeWithExposureTime_completionHandler(std::optional<double> exposureTime,
                                                                                GlimmeraErrorHandler handler);
    GlimmeraHttpTaskPtr setCameraFanPowerWithPower_completionHandler(std::optional<double> power,
                                                                     GlimmeraErrorHandler handler);
    GlimmeraHttpTaskPtr setCameraGainWithGain_completionHandler(std::optional<std::string> gain,
                                                                GlimmeraErrorHandler handler);
    GlimmeraHttpTaskPtr setCameraSaveRawFitsWithSaveRawFITS_completionHandler(bool saveRawFITS,
                                                                              GlimmeraErrorHandler handler);

protected:
    std::string errorDomain() const override { return kGlimmeraCameraApiErrorDomain; }
    int64_t missingParamErrorCode() const override { return kGlimmeraCameraApiMissingParamErrorCode; }
};
