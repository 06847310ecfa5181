#include <GlimmeraApi/GlimmeraWifiApi.h>

std::string kGlimmeraWifiApiErrorDomain = "GlimmeraWifiApiErrorDomain";
int64_t kGlimmeraWifiApiMissingParamErrorCode = kGlimmeraMissingParamErrorCodeInitial;

GlimmeraHttpTaskPtr GlimmeraWifiApi::getVisibleNetworksWithCompletionHandler(
    GlimmeraListHandler<std::shared_ptr<GlimmeraVisibleNetwork>> handler)
{
    Request request{"GET", "/system/wifi/visibleNetworks", {}, {}};
    return send(std::move(request), "NSArray<GlimmeraVisibleNetwork>*", std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraWifiApi::refreshVisibleNetworksWithCompletionHandler(GlimmeraErrorHandler handler)
{
    Request request{"PUT", "/system/wifi/refreshVisibleNetworks", {}, {}};
    return send(std::move(request), std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraWifiApi::setBandWithBand_completionHandler(std::optional<std::string> band,
                                                                       GlimmeraErrorHandler handler)
{
    if (!band) return missing("band", handler);
    Request request{"PUT", "/system/wifi/band", {}, {}};
    request.queryParams.set("band", *band);
    return send(std::move(request), std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraWifiApi::setDirectModeWithSecurity_completionHandler(std::optional<std::string> security,
                                                                                 GlimmeraErrorHandler handler)
{
    Request request{"PUT", "/system/wifi/directMode", {}, {}};
    if (security) request.queryParams.set("security", *security);
    return send(std::move(request), std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraWifiApi::setLocalNetworkWithSsid_password_completionHandler(
    std::optional<std::string> ssid, std::optional<std::string> password, GlimmeraErrorHandler handler)
{
    if (!ssid) return missing("ssid", handler);
    Request request{"PUT", "/system/wifi/localNetwork", {}, {}};
    request.queryParams.set("ssid", *ssid);
    if (password) request.queryParams.set("password", *password);
    return send(std::move(request), std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraWifiApi::setPasswordWithPassword_completionHandler(std::optional<std::string> password,
                                                                               GlimmeraErrorHandler handler)
{
    if (!password) return missing("password", handler);
    Request request{"PUT", "/system/wifi/password", {}, {}};
    request.queryParams.set("password", *password);
    return send(std::move(request), std::move(handler));
}

GlimmeraHttpTaskPtr GlimmeraWifiApi::setSsidSuffixWithSsidSuffix_completionHandler(
    std::optional<std::string> ssidSuffix, GlimmeraErrorHandler handler)
{
    if (!ssidSuffix) return missing("ssidSuffix", handler);
    Request request{"PUT", "/system/wifi/ssidSuffix", {}, {}};
    request.queryParams.set("ssidSuffix", *ssidSuffix);
    return send(std::move(request), std::move(handler));
}
