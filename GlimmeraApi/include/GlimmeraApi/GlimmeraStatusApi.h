#pragma once

#include <GlimmeraApi/GlimmeraApi.h>
#include <GlimmeraApi/GlimmeraStatus.h>

extern std::string kGlimmeraStatusApiErrorDomain;  // "GlimmeraStatusApiErrorDomain"
extern int64_t kGlimmeraStatusApiMissingParamErrorCode;  // 234513

// The device status, and the astro camera mode.
class GlimmeraStatusApi : public GlimmeraApi {
public:
    using GlimmeraApi::GlimmeraApi;

    GlimmeraHttpTaskPtr astroCameraModeStartWithCompletionHandler(GlimmeraErrorHandler handler);
    GlimmeraHttpTaskPtr astroCameraModeStopWithCompletionHandler(GlimmeraErrorHandler handler);
    GlimmeraHttpTaskPtr getStatusWithCompletionHandler(GlimmeraModelHandler<GlimmeraStatus> handler);

protected:
    std::string errorDomain() const override { return kGlimmeraStatusApiErrorDomain; }
    int64_t missingParamErrorCode() const override { return kGlimmeraStatusApiMissingParamErrorCode; }
};
