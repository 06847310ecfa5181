#include "TonightScreens.h"

#include "CalendarFeed.h"
#include "Localized.h"
#include "ScreenDirectory.h"
#include "TonightAtAGlanceViewController.h"
#include "WebBrowserViewController.h"
#include "WidgetData.h"

namespace tonightscreen {

void JoinScreens(app::ScreenDirectory& screens)
{
    screens.setOpener("tonight",
                      [](QWidget* from) { TonightAtAGlanceViewController::showTonightAtAGlancePanel(from); });
    screens.setOpener("calendar", [](QWidget* from) {
        auto* browser = new tonight::WebBrowserViewController;
        browser->setHome(CalendarFeed::calendarURLString());
        browser->setShowSettingsFiles(true);
        browser->setHideToolbar(true);
        browser->setWindowTitle(app::Localized("Calendar"));
        QWidget* over = from ? from->window() : nullptr;
        tonight::WebBrowserViewController::present(browser, over);
    });
    // The widget's document is published with the calendar's entries of each night.
    app::TonightWidgetData::publisher() = [] { TonightAtAGlanceViewController::publishDataForWidgets(); };
}

}  // namespace tonightscreen
