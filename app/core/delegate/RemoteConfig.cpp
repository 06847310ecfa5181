/*
 * Answers each question from the configuration that cloud::Config::current() holds at that moment;
 * nothing is cached here, so two calls may differ. Text and Number look a key up and give nothing
 * when its value cannot be used, and the getters built on them then put their own fallback in
 * place. Only updateCurrentConfigFromRemote and getFeaturedSkyEventWithBlock start requests, and
 * both first need a connected server.
 */
#include "RemoteConfig.h"

#include "Client.h"
#include "Config.h"
#include "OrbitraUserAccount.h"
#include "RunLoop.h"
#include "URL.h"
#include "URLCommands.h"
#include "User.h"
#include "UserProfile.h"

#include <cstdio>
#include <optional>

namespace app {

namespace {

// A non-empty text under the key, or nothing.
std::optional<std::string> Text(const char* key)
{
    // The optional stays in a local because the iterator found below points into it.
    const std::optional<nlohmann::json> config = cloud::Config::current();
    if (!config) return std::nullopt;
    const auto value = config->find(key);
    if (value == config->end() || !value->is_string() || value->get<std::string>().empty()) return std::nullopt;
    return value->get<std::string>();
}

// Takes integers and fractions alike; a number written as a string counts as missing.
std::optional<double> Number(const char* key)
{
    const std::optional<nlohmann::json> config = cloud::Config::current();
    if (!config) return std::nullopt;
    const auto value = config->find(key);
    if (value == config->end() || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

// The closing slash lets callers append a page name. The empty test comes first because back()
// needs at least one character.
std::string WebSite(const fnd::UserDefaults& defaults)
{
    std::string site = URLCommands::accountWebHost(defaults);
    if (site.empty() || site.back() != '/') site += '/';
    return site;
}

}  // namespace

void RemoteConfig::updateCurrentConfigFromRemote(const UserProfile& profile)
{
    if (!profile.parseServerConnected() || OrbitraUserAccount::currentUserHasInvalidToken()) return;
    cloud::Config::fetchInBackground([](const fnd::Error* error) {
        if (error)
            std::fprintf(stderr, "updateCurrentConfigFromRemote: fetchInBackground failed: %s\n",
                         error->description().c_str());
    });
}

std::string RemoteConfig::getPrivacyPolicyURL(const fnd::UserDefaults& defaults)
{
    return Text("privacyPolicyURL").value_or(WebSite(defaults) + "privacy.html");
}

std::string RemoteConfig::getWebPortalURLwithCurrentUsername(const fnd::UserDefaults& defaults, bool withUser)
{
    const std::string base = Text("portalURL").value_or(WebSite(defaults));
    if (!withUser) return base;
    const auto user = cloud::Client::shared().currentUser();
    const std::string email = user ? user->email() : std::string();
    std::optional<fnd::URL> url = fnd::URL::parse(base);
    // An address that does not parse is returned as configured, without the user.
    if (email.empty() || !url) return base;
    std::vector<fnd::URLQueryItem> items;
    // Each earlier "user" item is dropped before the new one is added: user=a&lang=en with the
    // address b becomes lang=en&user=b.
    for (const fnd::URLQueryItem& item : url->queryItems())
        if (item.name != "user") items.push_back(item);
    items.push_back({"user", email});
    url->setQueryItems(items);
    return url->string();
}

long long RemoteConfig::getObservingStatusLevel()
{
    // The cast drops the fraction, so a configured 2.9 gives level 2.
    return static_cast<long long>(Number("observingStatusLevel").value_or(0));
}

float RemoteConfig::getObservingStatusInterval()
{
    return static_cast<float>(Number("observingStatusInterval").value_or(0));
}

bool RemoteConfig::hasFeaturedSkyEvent()
{
    const std::optional<nlohmann::json> config = cloud::Config::current();
    return config && config->contains("featuredStaticSkyEventID");
}

bool RemoteConfig::isFeaturedSkyEvent(const std::string& objectId)
{
    if (objectId.empty()) return false;
    // Without a configured event the optional is empty, which equals no string, so the answer is
    // false.
    return Text("featuredStaticSkyEventID") == objectId;
}

void RemoteConfig::getFeaturedSkyEventWithBlock(
    const UserProfile& profile, const std::function<void(const nlohmann::json& event, const fnd::Error* error)>& block)
{
    const std::optional<std::string> identifier = Text("featuredStaticSkyEventID");
    if (!identifier || !profile.parseServerConnected()) {
        // This path calls the block before the method returns.
        if (block) block(nullptr, nullptr);
        return;
    }
    const std::string path = std::string("classes/") + kStaticSkyEventClassName + "/" +
                             fnd::URL::percentEncode(*identifier, fnd::URL::Allowed::Component);
    // The block is copied into the reply handler, since the caller's reference may be gone when
    // the reply arrives.
    cloud::Client::shared().request("GET", path, nullptr,
                                    [block](const nlohmann::json& result, const fnd::Error* error) {
                                        if (block) block(error ? nlohmann::json() : result, error);
                                    });
}

}  // namespace app
