#include <GlimmeraApi/GlimmeraLocaleApi.h>

std::string kGlimmeraLocaleApiErrorDomain = "GlimmeraLocaleApiErrorDomain";
int64_t kGlimmeraLocaleApiMissingParamErrorCode = kGlimmeraMissingParamErrorCodeInitial;

GlimmeraHttpTaskPtr GlimmeraLocaleApi::setLocaleRegionWithRegion_completionHandler(std::optional<std::string> region,
                                                                                   GlimmeraErrorHandler handler)
{
    if (!region) return missing("region", handler);
    Request request{"PUT", "/locale/region", {}, {}};
    request.queryParams.set("region", *region);
    return send(std::move(request), std::move(handler));
}
