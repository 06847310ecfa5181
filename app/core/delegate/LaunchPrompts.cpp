/*
 * Keeps counters for one version in the user defaults and decides from them when to ask for a
 * rating or a sign-up; a stored date decides when the orbital elements are refreshed. A prompt is
 * due once its count reaches its threshold, which is then moved on or set to kNever. Everything
 * outside the settings goes through the service functions. The rating check only reads the launch
 * count, so the count has to be incremented first.
 */
#include "LaunchPrompts.h"

#include "ElementsDownloader.h"
#include "UserDefaults.h"

#include <cstdio>

namespace app {

LaunchPrompts::LaunchPrompts(std::string shortVersion, fnd::UserDefaults& defaults, Services services)
    : launchCountKey_("LaunchCount-" + shortVersion),
      askToRateKey_("AskToRateLaunchCount-" + shortVersion),
      loginCountKey_("LoginCount-" + shortVersion),
      askToSignUpKey_("AskToSignUpLaunchCount-" + shortVersion),
      defaults_(defaults),
      services_(std::move(services))
{
    // A version with nothing stored yet starts from 0 launches against a threshold of 5, and 0
    // log-ins against 7.
    defaults_.registerDefaults({
        {launchCountKey_, 0LL},
        {askToRateKey_, kDefaultRatingThreshold},
        {loginCountKey_, 0LL},
        {askToSignUpKey_, kDefaultSignUpThreshold},
    });
}

long long LaunchPrompts::launchCount() const { return defaults_.integerForKey(launchCountKey_); }

long long LaunchPrompts::incrementLaunchCount()
{
    const long long count = launchCount() + 1;
    defaults_.setInteger(launchCountKey_, count);
    defaults_.synchronize();
    return count;
}

void LaunchPrompts::doRatingCheck()
{
    const long long count = launchCount();
    if (count < defaults_.integerForKey(askToRateKey_)) return;
    if (services_.requestReview) services_.requestReview();
    // Asking at launch 5 moves the threshold to 10, so launches 6 to 9 return early above. It
    // moves even when no rating service is set.
    defaults_.setInteger(askToRateKey_, count + kRatingInterval);
    defaults_.synchronize();
}

std::string LaunchPrompts::storePageURL() const { return defaults_.stringForKey("StorePageURL").value_or(""); }

void LaunchPrompts::doRatingOnStore()
{
    const std::string store = storePageURL();
    if (!store.empty() && services_.openURL) services_.openURL(store + "?action=write-review");
    defaults_.setInteger(askToRateKey_, kNever);
    defaults_.synchronize();
}

void LaunchPrompts::doSignUpAlert()
{
    const long long logins = defaults_.integerForKey(loginCountKey_);
    if (logins >= defaults_.integerForKey(askToSignUpKey_) && services_.showAlert) {
        // The handler may run after this call has returned, so it holds copies of the key and the
        // count and does not use this object. It does refer to the settings store, which must
        // outlive the alert.
        const std::string key = askToSignUpKey_;
        services_.showAlert(
            "Sign Up For Orbitra",
            "Join Orbitra for FREE, and enjoy convenient access to your observing data via a web "
            "browser, and synced across your devices.",
            {"Don't Ask Again", "Sign Up Now", "Ask Me Later"},
            [key, logins, signUp = services_.showModalSignUp, &d = defaults_](const std::string& action) {
                if (action == "Don't Ask Again") d.setInteger(key, kNever);
                if (action == "Sign Up Now" && signUp) signUp();
                // The interval counts from the log-ins at the time of asking: asked at 7, the next
                // question comes at 14. "Sign Up Now" leaves the threshold alone.
                if (action == "Ask Me Later") d.setInteger(key, logins + kSignUpInterval);
                d.synchronize();
            });
    }
    // The count grows without waiting for the answer. The comparison above therefore sees earlier
    // log-ins only, and the first question comes on the eighth call.
    defaults_.setInteger(loginCountKey_, logins + 1);
    defaults_.synchronize();
}

void LaunchPrompts::doOrbitalElementCheck()
{
    const double last = defaults_.doubleForKey(ElementsDownloader::lastUpdateKey());
    const double now = services_.currentJulianDate ? services_.currentJulianDate() : 0;
    const bool updating = services_.updatingOrbitData && services_.updatingOrbitData();
    // The age must exceed the limit: exactly 7 days is still fresh, 7.5 is not. Without a clock
    // function now is 0, which makes no positive stored date look old.
    if (now - last > kOrbitDataMaxAgeDays && !updating && services_.startOrbitDataUpdate) {
        std::fprintf(stderr, "Starting automatic orbit data update.\n");
        services_.startOrbitDataUpdate();
        return;
    }
    if (services_.setUpLocalNotificationsLater) services_.setUpLocalNotificationsLater();
}

}  // namespace app
