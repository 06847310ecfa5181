#include "HelpScreens.h"

#include "HelpItemViewController.h"
#include "HelpListViewController.h"
#include "HelpNavigation.h"
#include "HelpPages.h"
#include "Localized.h"
#include "OnDemandDataViewController.h"
#include "ScreenContext.h"
#include "ScreenDirectory.h"
#include "SettingsViewController.h"

namespace help {

void JoinScreens(app::ScreenDirectory& screens, const app::ScreenContext& context)
{
    screens.setOpener("help", [&model = context.model, &delegate = context.delegate](QWidget* from) {
        HelpListViewController::showHelp(from, model, delegate);
    });
    screens.setOpener("apolloMissions", [](QWidget* from) { ShowScreen(from, new ApolloMissionsViewController); });
    kit::KVViewController::setHelpOpener([](kit::KVViewController* screen, const std::string& page) {
        auto* item = new HelpItemViewController;
        item->setContentPathInit(page);
        item->setContentDirInit(HelpFolder());
        item->setWindowTitle(app::Localized("Help"));
        ShowScreen(screen, item);
    });
    settings::SettingsViewController::setPageFactory(
        "On-Demand Data", [](app::ChartModel&) { return static_cast<QWidget*>(new OnDemandDataViewController); });
}

}  // namespace help
