#pragma once

#include <GlimmeraApi/GlimmeraApi.h>

extern std::string kGlimmeraDemoApiErrorDomain;  // "GlimmeraDemoApiErrorDomain"
extern int64_t kGlimmeraDemoApiMissingParamErrorCode;  // 234513

// The demonstration mode.
class GlimmeraDemoApi : public GlimmeraApi {
public:
    using GlimmeraApi::GlimmeraApi;

    GlimmeraHttpTaskPtr demoStartWithCompletionHandler(GlimmeraErrorHandler handler);
    GlimmeraHttpTaskPtr demoStopWithCompletionHandler(GlimmeraErrorHandler handler);

protected:
    std::string errorDomain() const override { return kGlimmeraDemoApiErrorDomain; }
    int64_t missingParamErrorCode() const override { return kGlimmeraDemoApiMissingParamErrorCode; }
};
