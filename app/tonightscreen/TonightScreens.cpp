#include "TonightScreens.h"

#include "CalendarFeed.h"
#include "Localized.h"
#include "ScreenDirectory.h"
#include "TonightAtAGlanceViewController.h"
#include "WebBrowserViewController.h"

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
}

}  // namespace tonightscreen
