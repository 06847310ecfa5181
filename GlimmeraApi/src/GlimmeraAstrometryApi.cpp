#include <GlimmeraApi/GlimmeraAstrometryApi.h>

std::string kGlimmeraAstrometryApiErrorDomain = "GlimmeraAstrometryApiErrorDomain";
int64_t kGlimmeraAstrometryApiMissingParamErrorCode = kGlimmeraMissingParamErrorCodeInitial;

GlimmeraHttpTaskPtr GlimmeraAstrometryApi::
    astrometrySolveWithRaDegrees_decDegrees_telescopeFocalLength_exposureTime_timeOutTime_completionHandler(
        std::optional<double> raDegrees, std::optional<double> decDegrees, std::optional<double> telescopeFocalLength,
        std::optional<double> exposureTime, std::optional<double> timeOutTime, GlimmeraErrorHandler handler)
{
    if (!raDegrees) return missing("raDegrees", handler);
    if (!decDegrees) return missing("decDegrees", handler);
    if (!telescopeFocalLength) return missing("telescopeFocalLength", handler);
    Request request{"PUT", "/astrometry/solve", {}, {}};
    request.queryParams.set("raDegrees", *raDegrees);
    request.queryParams.set("decDegrees", *decDegrees);
    request.queryParams.set("telescopeFocalLength", *telescopeFocalLength);
    if (exposureTime) request.queryParams.set("exposureTime", *exposureTime);
    if (timeOutTime) request.queryParams.set("timeOutTime", *timeOutTime);
    return send(std::move(request), std::move(handler));
}
