/*
 * Connects the forecast pages, the weather client and the in-app browser to the running program's
 * objects. JoinWebServices starts from the default weather services and overrides some of them,
 * and LeaveWebServices restores the defaults. The installed callbacks hold references to the store
 * and the delegate, so LeaveWebServices must run before either is destroyed.
 */
#include "ObservingConditionsScreens.h"

#include "AstroWeatherClient.h"
#include "AstroWeatherMultiDayViewController.h"
#include "ScreenDirectory.h"
#include "WebBrowserViewController.h"
#include "ZenitharaAppDelegate.h"

namespace tonight {

void JoinObservingConditions(app::ScreenDirectory& screens, fnd::UserDefaults& defaults)
{
    // The opener also refers to the store, and LeaveWebServices does not remove it.
    screens.setOpener(AstroWeatherMultiDayViewController::kScreenKey, [&defaults](QWidget* from) {
        AstroWeatherMultiDayViewController::showObservingConditions(defaults, from);
    });
}

void JoinWebServices(std::function<const CSkyChart*()> chart, app::ZenitharaAppDelegate& delegate,
                     app::UserProfile& profile, fnd::UserDefaults& defaults)
{
    AstroWeatherClient::Services weather = AstroWeatherClient::defaultServices();
    weather.defaults = &defaults;
    weather.query = [chart = std::move(chart), &defaults] {
        // An empty chart function counts as having no chart yet.
        return AstroWeatherClient::queryForSite(defaults, chart ? chart() : nullptr);
    };
    weather.isOffline = [&delegate] { return delegate.isOffline(); };
    AstroWeatherClient::setServices(std::move(weather));
    WebBrowserViewController::setServices(WebBrowserViewController::servicesFor(delegate, profile));
}

void LeaveWebServices()
{
    AstroWeatherClient::setServices(AstroWeatherClient::defaultServices());
    WebBrowserViewController::setServices(WebBrowserViewController::defaultServices());
}

}  // namespace tonight
