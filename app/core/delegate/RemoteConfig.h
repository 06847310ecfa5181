// Values the maker changes without a new release, from the cloud backend's remote
// configuration: the privacy policy and web portal addresses, the level and interval of
// observing-status sharing, and the featured sky event. Every answer falls back to a fixed value
// when there is no configuration or the value is missing or of another type.
#pragma once

#include "Error.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace fnd {
class UserDefaults;
}

namespace app {

class UserProfile;

class RemoteConfig {
public:
    // The published sky events' record class.
    static constexpr const char* kStaticSkyEventClassName = "StaticSavedSkyEvent";

    // Fetches the configuration when the profile's server is reachable and the user's login is
    // not known to be invalid; a failed fetch is logged and changes nothing.
    static void updateCurrentConfigFromRemote(const UserProfile& profile);
    // The addresses the configuration gives, else those of the account web host of the store.
    static std::string getPrivacyPolicyURL(const fnd::UserDefaults& defaults);
    // The portal address; with true and a signed-in user with an e-mail address, its "user"
    // query item names that address (last, replacing any earlier one).
    static std::string getWebPortalURLwithCurrentUsername(const fnd::UserDefaults& defaults, bool withUser);
    static long long getObservingStatusLevel();
    static float getObservingStatusInterval();
    static bool hasFeaturedSkyEvent();
    // Whether the record (its cloud identifier; empty for none) is the featured sky event.
    static bool isFeaturedSkyEvent(const std::string& objectId);
    // The featured event's record (null when there is none, or while the profile's cloud server
    // does not answer) or the error, once, on the main loop.
    static void getFeaturedSkyEventWithBlock(
        const UserProfile& profile,
        const std::function<void(const nlohmann::json& event, const fnd::Error* error)>& block);
};

}  // namespace app
