#include <GlimmeraApi/GlimmeraSystemApi.h>

std::string kGlimmeraSystemApiErrorDomain = "GlimmeraSystemApiErrorDomain";
int64_t kGlimmeraSystemApiMissingParamErrorCode = kGlimmeraMissingParamErrorCodeInitial;

GlimmeraHttpTaskPtr GlimmeraSystemApi::systemResetToDefaultsWithCompletionHandler(GlimmeraErrorHandler handler)
{
    Request request{"PUT", "/system/resetToDefaults", {}, {}};
    return send(std::move(request), std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraSystemApi::systemRestartWithCompletionHandler(GlimmeraErrorHandler handler)
{
    Request request{"PUT", "/system/restart", {}, {}};
    return send(std::move(request), std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraSystemApi::systemSetUtcDateTimeWithDateTime_completionHandler(
    std::optional<GlimmeraDate> dateTime, GlimmeraErrorHandler handler)
{
    if (!dateTime) return missing("dateTime", handler);
    Request request{"PUT", "/system/utcDateTime", {}, {}};
    request.queryParams.set("dateTime", *dateTime);
    return send(std::move(request), std::move(handler));
}
