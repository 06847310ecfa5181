// The counters and checks that run as the application starts and returns to the foreground: the
// launch count of this version, the rating prompt, the invitation to sign up for the cloud
// account and the freshness check of the orbital elements. The counters and thresholds live in
// the user defaults under keys that end in the application's short version, so that a new
// version counts and asks again; a threshold of kNever means never again.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace fnd {
class UserDefaults;
}

namespace app {

class LaunchPrompts {
public:
    static constexpr long long kNever = 2147483647;
    static constexpr long long kDefaultRatingThreshold = 5;
    static constexpr long long kDefaultSignUpThreshold = 7;
    static constexpr long long kRatingInterval = 5;
    static constexpr long long kSignUpInterval = 7;
    // Days after which the orbital elements are refreshed automatically.
    static constexpr double kOrbitDataMaxAgeDays = 7;
    // The delay of the notification set-up when no download is started.
    static constexpr double kNotificationsDelay = 0.5;

    // What the checks do beyond the user defaults; an empty function does nothing.
    struct Services {
        // The desktop's own rating prompt (none exists on a Linux desktop).
        std::function<void()> requestReview;
        std::function<void(const std::string& url)> openURL;
        // An alert whose handler gets the title of the chosen action.
        std::function<void(const std::string& title, const std::string& message,
                           const std::vector<std::string>& actions, std::function<void(const std::string&)> handler)>
            showAlert;
        std::function<void()> showModalSignUp;
        // The orbital elements: the current Julian date, whether a download runs, starting one
        // (without a result alert; empty while no data server is configured, so no download can
        // start) and setting up the local notifications after the delay.
        std::function<double()> currentJulianDate;
        std::function<bool()> updatingOrbitData;
        std::function<void()> startOrbitDataUpdate;
        std::function<void()> setUpLocalNotificationsLater;
    };

    // The keys of version shortVersion ("LaunchCount-7.0" ...) in the settings store defaults;
    // registers their defaults.
    LaunchPrompts(std::string shortVersion, fnd::UserDefaults& defaults, Services services);

    const std::string& launchCountKey() const { return launchCountKey_; }
    const std::string& askToRateLaunchCountKey() const { return askToRateKey_; }
    const std::string& loginCountKey() const { return loginCountKey_; }
    const std::string& askToSignUpCountKey() const { return askToSignUpKey_; }

    long long launchCount() const;
    // One more launch (or return to the foreground) of this version; the new count.
    long long incrementLaunchCount();
    // When the launch count has reached the rating threshold, the rating prompt is requested and
    // the threshold moves kRatingInterval launches on.
    void doRatingCheck();
    // The help screen's rating row: the store page's review form, and never the prompt again.
    // The store page is the setting "StorePageURL" (nothing opens while it is empty).
    void doRatingOnStore();
    std::string storePageURL() const;
    // Called by the cloud layer's automatic log-in: from the sign-up threshold on, asks whether
    // to sign up; the login count then grows by one.
    void doSignUpAlert();
    // Refreshes the orbital elements when the last update is more than kOrbitDataMaxAgeDays old
    // and none is running; otherwise the notifications are set up kNotificationsDelay later.
    void doOrbitalElementCheck();

private:
    std::string launchCountKey_, askToRateKey_, loginCountKey_, askToSignUpKey_;
    fnd::UserDefaults& defaults_;
    Services services_;
};

}  // namespace app
