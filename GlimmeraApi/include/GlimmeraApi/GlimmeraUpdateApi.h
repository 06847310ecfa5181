#pragma once

#include <GlimmeraApi/GlimmeraApi.h>
#include <GlimmeraApi/GlimmeraSystemUpdateInfo.h>

extern std::string kGlimmeraUpdateApiErrorDomain;  // "GlimmeraUpdateApiErrorDomain"
extern int64_t kGlimmeraUpdateApiMissingParamErrorCode;  // 234513

// Software update information and start.
class GlimmeraUpdateApi : public GlimmeraApi {
public:
    using GlimmeraApi::GlimmeraApi;

    GlimmeraHttpTaskPtr systemUpdateInfoWithCompletionHandler(GlimmeraModelHandler<GlimmeraSystemUpdateInfo> handler);
    GlimmeraHttpTaskPtr systemUpdateStartWithCompletionHandler(GlimmeraErrorHandler handler);

protected:
    std::string errorDomain() const override { return kGlimmeraUpdateApiErrorDomain; }
    int64_t missingParamErrorCode() const override { return kGlimmeraUpdateApiMissingParamErrorCode; }
};
