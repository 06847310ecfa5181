#pragma once

#include <GlimmeraApi/GlimmeraApi.h>
#include <GlimmeraApi/GlimmeraVisibleNetwork.h>

extern std::string kGlimmeraWifiApiErrorDomain;  // "GlimmeraWifiApiErrorDomain"
extern int64_t kGlimmeraWifiApiMissingParamErrorCode;  // 234513

// The device's Wi-Fi. The device takes passwords in the query of the request address;
// the library never logs them.
class GlimmeraWifiApi : public GlimmeraApi {
public:
    using GlimmeraApi::GlimmeraApi;

    GlimmeraHttpTaskPtr getVisibleNetworksWithCompletionHandler(
        GlimmeraListHandler<std::shared_ptr<GlimmeraVisibleNetwork>> handler);
    GlimmeraHttpTaskPtr refreshVisibleNetworksWithCompletionHandler(GlimmeraErrorHandler handler);
    GlimmeraHttpTaskPtr setBandWithBand_completionHandler(std::optional<std::string> band,
                                                          GlimmeraErrorHandler handler);
    GlimmeraHttpTaskPtr setDirectModeWithSecurity_completionHandler(std::optional<std::string> security,
                                                                    GlimmeraErrorHandler handler);
    GlimmeraHttpTaskPtr setLocalNetworkWithSsid_password_completionHandler(std::optional<std::string> ssid,
                                                                           std::optional<std::string> password,
                                                                           GlimmeraErrorHandler handler);
    GlimmeraHttpTaskPtr setPasswordWithPassword_completionHandler(std::optional<std::string> password,
                                                                  GlimmeraErrorHandler handler);
    GlimmeraHttpTaskPtr setSsidSuffixWithSsidSuffix_completionHandler(std::optional<std::string> ssidSuffix,
                                                                      GlimmeraErrorHandler handler);

protected:
    std::string errorDomain() const override { return kGlimmeraWifiApiErrorDomain; }
    int64_t missingParamErrorCode() const override { return kGlimmeraWifiApiMissingParamErrorCode; }
};
