#include <GlimmeraApi/GlimmeraCalibrationApi.h>

std::string kGlimmeraCalibrationApiErrorDomain = "GlimmeraCalibrationApiErrorDomain";
int64_t kGlimmeraCalibrationApiMissingParamErrorCode = kGlimmeraMissingParamErrorCodeInitial;

GlimmeraHttpTaskPtr GlimmeraCalibrationApi::calibrateDarkFramesClearWithCompletionHandler(GlimmeraErrorHandler handler)
{
    Request request{"PUT", "/calibration/darkframes/clear", {}, {}};
    return send(std::move(request), std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraCalibrationApi::calibrateDarkFramesGenerateWithCompletionHandler(
    GlimmeraErrorHandler handler)
{
    Request request{"PUT", "/calibration/darkframes/generate", {}, {}};
    return send(std::move(request), std::move(handler));
}
