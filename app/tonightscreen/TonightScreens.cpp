#include "TonightScreens.h"

#include "CalendarFeed.h"
#include "Localized.h"
#include "ScreenDirectory.h"
#include "TonightAtAGlanceViewController.h"
#include "WebBrowserViewController.h"
#include "WidgetData.h"

namespace tonightscreen {

void JoinScreens(app::ScreenDirectory& screens, const info::InfoContext& context)
{
    // The openers keep the context's model and delegate, which outlive the directory's entries.
    const info::InfoContext kept = context;
    screens.setOpener("tonight",
                      [kept](QWidget* from) { TonightAtAGlanceViewController::showTonightAtAGlancePanel(kept, from); });
    screens.setOpener("calendar", [&defaults = context.defaults](QWidget* from) {
        auto* browser = new tonight::WebBrowserViewController;
        browser->setHome(CalendarFeed::calendarURLString(defaults));
        browser->setShowSettingsFiles(true);
        browser->setHideToolbar(true);
        browser->setWindowTitle(app::Localized("Calendar"));
        QWidget* over = from ? from->window() : nullptr;
        tonight::WebBrowserViewController::present(browser, over);
    });
    // The widget's document is published with the calendar's entries of each night.
    // A settings document the calendar links to is imported or shown through the delegate.
    if (context.delegate) CalendarFeed::setSettingsDocumentOffer(CalendarFeed::alertOffer(context.delegate));
    app::TonightWidgetData::publisher() = [model = &context.model, &defaults = context.defaults] {
        TonightAtAGlanceViewController::publishDataForWidgets(*model, defaults);
    };
}

void LeaveScreens()
{
    app::TonightWidgetData::publisher() = nullptr;
    CalendarFeed::setSettingsDocumentOffer(nullptr);
}

}  // namespace tonightscreen
