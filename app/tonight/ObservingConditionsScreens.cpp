#include "ObservingConditionsScreens.h"

#include "AstroWeatherMultiDayViewController.h"
#include "ScreenDirectory.h"

namespace tonight {

void JoinObservingConditions(app::ScreenDirectory& screens)
{
    screens.setOpener(AstroWeatherMultiDayViewController::kScreenKey,
                      [](QWidget* from) { AstroWeatherMultiDayViewController::showObservingConditions(from); });
}

}  // namespace tonight
