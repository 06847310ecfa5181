/*
 * Registers the help screens with the rest of the program: openers in the screen directory, the
 * help action of every KVViewController, a settings page, and two hooks that reach into the
 * application delegate. LeaveScreens undoes the two delegate hooks and must run while the delegate
 * still exists.
 */
#include "HelpScreens.h"

#include "AnnouncementChecker.h"
#include "HelpItemViewController.h"
#include "HelpListViewController.h"
#include "HelpNavigation.h"
#include "HelpPages.h"
#include "Links.h"
#include "Localized.h"
#include "OnDemandDataViewController.h"
#include "ScreenContext.h"
#include "ScreenDirectory.h"
#include "SettingsViewController.h"
#include "ZenitharaAppDelegate.h"

#include <QImage>

namespace help {

void JoinScreens(app::ScreenDirectory& screens, const app::ScreenContext& context)
{
    // The opener keeps references, so the model, delegate and defaults must be alive whenever it
    // runs.
    screens.setOpener(
        "help", [&model = context.model, &delegate = context.delegate, &defaults = context.defaults](QWidget* from) {
            HelpListViewController::showHelp(from, model, delegate, defaults);
        });
    screens.setOpener("apolloMissions", [&defaults = context.defaults](QWidget* from) {
        ShowScreen(from, new ApolloMissionsViewController(defaults));
    });
    kit::KVViewController::setHelpOpener([](kit::KVViewController* screen, const std::string& page) {
        auto* item = new HelpItemViewController;
        item->setContentPathInit(page);
        item->setContentDirInit(HelpFolder());
        item->setWindowTitle(app::Localized("Help"));
        ShowScreen(screen, item);
    });
    settings::SettingsViewController::setPageFactory(
        "On-Demand Data", [&defaults = context.defaults](app::ChartModel&) {
            return static_cast<QWidget*>(new OnDemandDataViewController(defaults));
        });
    // The pages' pictures open in the delegate's viewer; the links list leads with the delegate's
    // announcement when there is one.
    app::ZenitharaAppDelegate& delegate = context.delegate;
    // Starting from the defaults keeps the other services as they are; only the picture viewer is
    // replaced.
    HelpItemViewController::Services services = HelpItemViewController::defaultServices();
    services.showImage = [&delegate](const std::string& path) {
        const QImage image(QString::fromStdString(path));
        // False reports that the file could not be read as a picture, and nothing is shown.
        if (image.isNull()) return false;
        delegate.showImage(image);
        return true;
    };
    HelpItemViewController::setServices(std::move(services));
    LinksViewController::setAnnouncementSource([&delegate]() -> std::optional<LinkEntry> {
        const app::AnnouncementChecker* checker = delegate.announcementChecker();
        // Both title and address are needed: without a checker, or with either half empty, the
        // list gets no leading announcement.
        if (!checker || checker->announcementTitle().empty() || checker->announcementURL().empty()) return std::nullopt;
        return LinkEntry{checker->announcementTitle(), checker->announcementURL()};
    });
}

void LeaveScreens()
{
    // The installed hooks hold a reference to the delegate, so they are swapped out before it is
    // destroyed.
    HelpItemViewController::setServices(HelpItemViewController::defaultServices());
    LinksViewController::setAnnouncementSource(nullptr);
}

}  // namespace help
