#include <GlimmeraApi/GlimmeraCameraApi.h>

std::string kGlimmeraCameraApiErrorDomain = "GlimmeraCameraApiErrorDomain";
int64_t kGlimmeraCameraApiMissingParamErrorCode = kGlimmeraMissingParamErrorCodeInitial;

GlimmeraHttpTaskPtr GlimmeraCameraApi::cameraImageStackPauseWithCompletionHandler(GlimmeraErrorHandler handler)
{
    Request request{"PUT", "/camera/imagestack/pause", {}, {}};
    return send(std::move(request), std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraCameraApi::cameraImageStackResumeWithCompletionHandler(GlimmeraErrorHandler handler)
{
    Request request{"PUT", "/camera/imagestack/resume", {}, {}};
    return send(std::move(request), std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraCameraApi::cameraImageStackSnapshotWithCompletionHandler(
    GlimmeraModelHandler<GlimmeraImageMetadata> handler)
{
    Request request{"PUT", "/camera/imagestack/snapshot", {}, {}};
    return send(std::move(request), "GlimmeraImageMetadata*", std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraCameraApi::cameraImageStackStartWithSolve_objectName_completionHandler(
    bool solve, std::optional<std::string> objectName, GlimmeraErrorHandler handler)
{
    Request request{"PUT", "/camera/imagestack/start", {}, {}};
    if (solve) request.queryParams.set("solve", flag(true));
    if (objectName) request.queryParams.set("objectName", *objectName);
    return send(std::move(request), std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraCameraApi::setCameraCoolingTargetWithEnabled_degrees_completionHandler(
    bool enabled, std::optional<double> degrees, GlimmeraErrorHandler handler)
{
    Request request{"PUT", "/camera/coolingtarget", {}, {}};
    request.queryParams.set("enabled", flag(enabled));
    if (degrees) request.queryParams.set("degrees", *degrees);
    return send(std::move(request), std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraCameraApi::setCameraExposureTimeWithExposureTime_completionHandler(
    std::optional<double> exposureTime, GlimmeraErrorHandler handler)
{
    if (!exposureTime) return missing("exposureTime", handler);
    Request request{"PUT", "/camera/exposuretime", {}, {}};
    request.queryParams.set("exposureTime", *exposureTime);
    return send(std::move(request), std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraCameraApi::setCameraFanPowerWithPower_completionHandler(std::optional<double> power,
                                                                                    GlimmeraErrorHandler handler)
{
    if (!power) return missing("power", handler);
    Request request{"PUT", "/camera/fanpower", {}, {}};
    request.queryParams.set("power", *power);
    return send(std::move(request), std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraCameraApi::setCameraGainWithGain_completionHandler(std::optional<std::string> gain,
                                                                               GlimmeraErrorHandler handler)
{
    if (!gain) return missing("gain", handler);
    Request request{"PUT", "/camera/gain", {}, {}};
    request.queryParams.set("gain", *gain);
    return send(std::move(request), std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraCameraApi::setCameraSaveRawFitsWithSaveRawFITS_completionHandler(
    bool saveRawFITS, GlimmeraErrorHandler handler)
{
    Request request{"PUT", "/camera/saveRawFITS", {}, {}};
    request.queryParams.set("saveRawFITS", flag(saveRawFITS));
    return send(std::move(request), std::move(handler));
}
