#include <GlimmeraApi/GlimmeraDisplayApi.h>

std::string kGlimmeraDisplayApiErrorDomain = "GlimmeraDisplayApiErrorDomain";
int64_t kGlimmeraDisplayApiMissingParamErrorCode = kGlimmeraMissingParamErrorCodeInitial;

GlimmeraHttpTaskPtr GlimmeraDisplayApi::setDisplayBlackPointAdjustmentWithBlackPointAdjustment_completionHandler(
    std::optional<double> blackPointAdjustment, GlimmeraErrorHandler handler)
{
    if (!blackPointAdjustment) return missing("blackPointAdjustment", handler);
    Request request{"PUT", "/display/blackPointAdjustment", {}, {}};
    request.queryParams.set("blackPointAdjustment", *blackPointAdjustment);
    return send(std::move(request), std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraDisplayApi::setDisplayBrightnessWithBrightness_completionHandler(
    std::optional<double> brightness, GlimmeraErrorHandler handler)
{
    if (!brightness) return missing("brightness", handler);
    Request request{"PUT", "/display/brightness", {}, {}};
    request.queryParams.set("brightness", *brightness);
    return send(std::move(request), std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraDisplayApi::setDisplayModeWithMode_completionHandler(std::optional<std::string> mode,
                                                                                 GlimmeraErrorHandler handler)
{
    if (!mode) return missing("mode", handler);
    Request request{"PUT", "/display/mode", {}, {}};
    request.queryParams.set("mode", *mode);
    return send(std::move(request), std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraDisplayApi::setObservationInfoOverlayWithObservationInfoOverlay_completionHandler(
    bool observationInfoOverlay, GlimmeraErrorHandler handler)
{
    Request request{"PUT", "/display/observationInfoOverlay", {}, {}};
    request.queryParams.set("observationInfoOverlay", flag(observationInfoOverlay));
    return send(std::move(request), std::move(handler));
}
