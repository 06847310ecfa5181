#pragma once

#include <GlimmeraApi/GlimmeraApi.h>

extern std::string kGlimmeraLocaleApiErrorDomain;  // "GlimmeraLocaleApiErrorDomain"
extern int64_t kGlimmeraLocaleApiMissingParamErrorCode;  // 234513

// The device's region.
class GlimmeraLocaleApi : public GlimmeraApi {
public:
    using GlimmeraApi::GlimmeraApi;

    GlimmeraHttpTaskPtr setLocaleRegionWithRegion_completionHandler(std::optional<std::string> region,
                                                                    GlimmeraErrorHandler handler);

protected:
    std::string errorDomain() const override { return kGlimmeraLocaleApiErrorDomain; }
    int64_t missingParamErrorCode() const override { return kGlimmeraLocaleApiMissingParamErrorCode; }
};
