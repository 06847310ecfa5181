#pragma once

#include <GlimmeraApi/GlimmeraApi.h>

extern std::string kGlimmeraSdCardApiErrorDomain;  // "GlimmeraSdCardApiErrorDomain"
extern int64_t kGlimmeraSdCardApiMissingParamErrorCode;  // 234513

// The SD card.
class GlimmeraSdCardApi : public GlimmeraApi {
public:
    using GlimmeraApi::GlimmeraApi;

    GlimmeraHttpTaskPtr sdCardClearWithCompletionHandler(GlimmeraErrorHandler handler);
    GlimmeraHttpTaskPtr sdCardEjectWithCompletionHandler(GlimmeraErrorHandler handler);
    GlimmeraHttpTaskPtr sdCardFormatWithCompletionHandler(GlimmeraErrorHandler handler);

protected:
    std::string errorDomain() const override { return kGlimmeraSdCardApiErrorDomain; }
    int64_t missingParamErrorCode() const override { return kGlimmeraSdCardApiMissingParamErrorCode; }
};
