#pragma once

#include <GlimmeraApi/GlimmeraApi.h>

extern std::string kGlimmeraAstrometryApiErrorDomain;  // "GlimmeraAstrometryApiErrorDomain"
extern int64_t kGlimmeraAstrometryApiMissingParamErrorCode;  // 234513

// The plate solver.
class GlimmeraAstrometryApi : public GlimmeraApi {
public:
    using GlimmeraApi::GlimmeraApi;

    GlimmeraHttpTaskPtr
    astrometrySolveWithRaDegrees_decDegrees_telescopeFocalLength_exposureTime_timeOutTime_completionHandler(
        std::optional<double> raDegrees, std::optional<double> decDegrees, std::optional<double> telescopeFocalLength,
        std::optional<double> exposureTime, std::optional<double> timeOutTime, GlimmeraErrorHandler handler);

protected:
    std::string errorDomain() const override { return kGlimmeraAstrometryApiErrorDomain; }
    int64_t missingParamErrorCode() const override { return kGlimmeraAstrometryApiMissingParamErrorCode; }
};
