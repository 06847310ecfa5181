#pragma once

#include <GlimmeraApi/GlimmeraApi.h>
#include <GlimmeraApi/GlimmeraSystemStatus.h>

extern std::string kGlimmeraSystemStatusApiErrorDomain;  // "GlimmeraSystemStatusApiErrorDomain"
extern int64_t kGlimmeraSystemStatusApiMissingParamErrorCode;  // 234513

// The system status: Wi-Fi, model, serial number and software versions.
class GlimmeraSystemStatusApi : public GlimmeraApi {
public:
    using GlimmeraApi::GlimmeraApi;

    GlimmeraHttpTaskPtr getSystemStatusWithCompletionHandler(GlimmeraModelHandler<GlimmeraSystemStatus> handler);

protected:
    std::string errorDomain() const override { return kGlimmeraSystemStatusApiErrorDomain; }
    int64_t missingParamErrorCode() const override { return kGlimmeraSystemStatusApiMissingParamErrorCode; }
};
