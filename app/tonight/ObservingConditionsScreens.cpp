#include "ObservingConditionsScreens.h"

#include "AstroWeatherClient.h"
#include "AstroWeatherMultiDayViewController.h"
#include "ScreenDirectory.h"
#include "WebBrowserViewController.h"
#include "ZenitharaAppDelegate.h"

namespace tonight {

void JoinObservingConditions(app::ScreenDirectory& screens)
{
    screens.setOpener(AstroWeatherMultiDayViewController::kScreenKey,
                      [](QWidget* from) { AstroWeatherMultiDayViewController::showObservingConditions(from); });
}

void JoinWebServices(std::function<const CSkyChart*()> chart, app::ZenitharaAppDelegate& delegate,
                     app::UserProfile& profile)
{
    AstroWeatherClient::Services weather = AstroWeatherClient::defaultServices();
    weather.query = [chart = std::move(chart)] { return AstroWeatherClient::queryForSite(chart ? chart() : nullptr); };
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
