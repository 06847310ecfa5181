#include "LaunchPrompts.h"

#include "ElementsDownloader.h"
#include "UserDefaults.h"

#include <cstdio>

namespace app {

LaunchPrompts::LaunchPrompts(std::string shortVersion, Services services)
    : launchCountKey_("LaunchCount-" + shortVersion),
      askToRateKey_("AskToRateLaunchCount-" + shortVersion),
      loginCountKey_("LoginCount-" + shortVersion),
      askToSignUpKey_("AskToSignUpLaunchCount-" + shortVersion),
      services_(std::move(services))
{
    fnd::UserDefaults::standard().registerDefaults({
        {launchCountKey_, 0LL},
        {askToRateKey_, kDefaultRatingThreshold},
        {loginCountKey_, 0LL},
        {askToSignUpKey_, kDefaultSignUpThreshold},
    });
}

long long LaunchPrompts::launchCount() const { return fnd::UserDefaults::standard().integerForKey(launchCountKey_); }

long long LaunchPrompts::incrementLaunchCount()
{
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    const long long count = launchCount() + 1;
    defaults.setInteger(launchCountKey_, count);
    defaults.synchronize();
    return count;
}

void LaunchPrompts::doRatingCheck()
{
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    const long long count = launchCount();
    if (count < defaults.integerForKey(askToRateKey_)) return;
    if (services_.requestReview) services_.requestReview();
    defaults.setInteger(askToRateKey_, count + kRatingInterval);
    defaults.synchronize();
}

std::string LaunchPrompts::storePageURL()
{
    return fnd::UserDefaults::standard().stringForKey("StorePageURL").value_or("");
}

void LaunchPrompts::doRatingOnStore()
{
    const std::string store = storePageURL();
    if (!store.empty() && services_.openURL) services_.openURL(store + "?action=write-review");
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    defaults.setInteger(askToRateKey_, kNever);
    defaults.synchronize();
}

void LaunchPrompts::doSignUpAlert()
{
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    const long long logins = defaults.integerForKey(loginCountKey_);
    if (logins >= defaults.integerForKey(askToSignUpKey_) && services_.showAlert) {
        const std::string key = askToSignUpKey_;
        services_.showAlert("Sign Up For Orbitra",
                            "Join Orbitra for FREE, and enjoy convenient access to your observing data via a web "
                            "browser, and synced across your devices.",
                            {"Don't Ask Again", "Sign Up Now", "Ask Me Later"},
                            [key, logins, signUp = services_.showModalSignUp](const std::string& action) {
                                fnd::UserDefaults& d = fnd::UserDefaults::standard();
                                if (action == "Don't Ask Again") d.setInteger(key, kNever);
                                if (action == "Sign Up Now" && signUp) signUp();
                                if (action == "Ask Me Later") d.setInteger(key, logins + kSignUpInterval);
                                d.synchronize();
                            });
    }
    defaults.setInteger(loginCountKey_, logins + 1);
    defaults.synchronize();
}

void LaunchPrompts::doOrbitalElementCheck()
{
    const double last = fnd::UserDefaults::standard().doubleForKey(ElementsDownloader::lastUpdateKey());
    const double now = services_.currentJulianDate ? services_.currentJulianDate() : 0;
    const bool updating = services_.updatingOrbitData && services_.updatingOrbitData();
    if (now - last > kOrbitDataMaxAgeDays && !updating && services_.startOrbitDataUpdate) {
        std::fprintf(stderr, "Starting automatic orbit data update.\n");
        services_.startOrbitDataUpdate();
        return;
    }
    if (services_.setUpLocalNotificationsLater) services_.setUpLocalNotificationsLater();
}

}  // namespace app
