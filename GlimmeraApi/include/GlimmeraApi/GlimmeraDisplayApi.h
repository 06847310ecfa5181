#pragma once

#include <GlimmeraApi/GlimmeraApi.h>

extern std::string kGlimmeraDisplayApiErrorDomain;  // "GlimmeraDisplayApiErrorDomain"
extern int64_t kGlimmeraDisplayApiMissingParamErrorCode;  // 234513

// The device's display.
class GlimmeraDisplayApi : public GlimmeraApi {
public:
    using GlimmeraApi::GlimmeraApi;

    GlimmeraHttpTaskPtr setDisplayBlackPointAdjustmentWithBlackPointAdjustment_completionHandler(
        std::optional<double> blackPointAdjustment, GlimmeraErrorHandler handler);
    GlimmeraHttpTaskPtr setDisplayBrightnessWithBrightness_completionHandler(std::optional<double> brightness,
                                                                             GlimmeraErrorHandler handler);
    GlimmeraHttpTaskPtr setDisplayModeWithMode_completionHandler(std::optional<std::string> mode,
                                                                 GlimmeraErrorHandler handler);
    GlimmeraHttpTaskPtr setObservationInfoOverlayWithObservationInfoOverlay_completionHandler(
        bool observationInfoOverlay, GlimmeraErrorHandler handler);

protected:
    std::string errorDomain() const override { return kGlimmeraDisplayApiErrorDomain; }
    int64_t missingParamErrorCode() const override { return kGlimmeraDisplayApiMissingParamErrorCode; }
};
