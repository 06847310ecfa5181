#include "SkyEventScreens.h"

#include "EclipseViewController.h"
#include "ScreenDirectory.h"
#include "StaticSavedSkyEventsViewController.h"

namespace events {

void JoinSkyEventScreens(app::ScreenDirectory& screens)
{
    screens.setOpener("specialEvents",
                      [](QWidget* from) { StaticSavedSkyEventsViewController::showSpecialEvents(from); });
    screens.setOpener("eclipse", [](QWidget* from) { EclipseViewController::showEclipse(from); });
}

}  // namespace events
