#pragma once

#include <GlimmeraApi/GlimmeraApi.h>

extern std::string kGlimmeraSystemApiErrorDomain;  // "GlimmeraSystemApiErrorDomain"
extern int64_t kGlimmeraSystemApiMissingParamErrorCode;  // 234513

// Reset to defaults, restart, and the device's UTC date and time.
class GlimmeraSystemApi : public GlimmeraApi {
public:
    using GlimmeraApi::GlimmeraApi;

    GlimmeraHttpTaskPtr systemResetToDefaultsWithCompletionHandler(GlimmeraErrorHandler handler);
    GlimmeraHttpTaskPtr systemRestartWithCompletionHandler(GlimmeraErrorHandler handler);
    GlimmeraHttpTaskPtr systemSetUtcDateTimeWithDateTime_completionHandler(std::optional<GlimmeraDate> dateTime,
                                                                           GlimmeraErrorHandler handler);

protected:
    std::string errorDomain() const override { return kGlimmeraSystemApiErrorDomain; }
    int64_t missingParamErrorCode() const override { return kGlimmeraSystemApiMissingParamErrorCode; }
};
