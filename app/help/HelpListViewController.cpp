/*
 * Builds sectioned lists of help topics in which a row is a title with a callable action. The
 * constructor of a concrete list makes its rows, for a help page or for another screen, and hands
 * them to the base class, which stores them and fills a table from them. A tap comes back as one
 * flat table index, is turned into a section and a row, and runs the stored action, so the stored
 * sections and the table must stay in step. The quick-start guide at the end is no list; it makes
 * one page screen for each of its files.
 */
#include "HelpListViewController.h"

#include "ChartModel.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "HelpItemViewController.h"
#include "HelpNavigation.h"
#include "HelpPages.h"
#include "KVNavigationController.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "Links.h"
#include "Localized.h"
#include "LocationDatabase.h"
#include "NightSkyNetworkViewController.h"
#include "RunLoop.h"
#include "ScreenDirectory.h"
#include "SkyConstants.h"
#include "ZenitharaAppDelegate.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace help {

namespace {

constexpr const char* kProductName = "Zenithara 7";
constexpr const char* kCommunityForumURL = "https://community.vantorel.example/";
constexpr const char* kMailingListURL = "https://www.vantorel.example/mailing-list";

}  // namespace

HelpTopicListViewController::HelpTopicListViewController(QWidget* parent)
    : kit::KVViewController(parent), table_(new kit::KVTableView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
    // The flat index counts headers as well as rows, and the walk rebuilds that count. With a
    // section "A" of two rows and "B" of one, the header of A is 0, its rows 1 and 2, the header
    // of B 3 and its row 4, so 4 selects section 1, row 0. The index of a header matches no row
    // and does nothing. An empty header takes no index; this test must stay the same as the one in
    // setSections(), or later rows would be off by one.
    table_->setRowSelectedHandler([this](int flat) {
        int counted = 0;
        for (int s = 0; s < numberOfSections(); ++s) {
            if (!sections_[static_cast<size_t>(s)].header.isEmpty()) ++counted;
            for (int r = 0; r < numberOfRowsInSection(s); ++r, ++counted)
                if (counted == flat) return selectRow(s, r);
        }
    });
}

// Stores the sections before filling the table, as taps are answered from the stored copy. Old
// rows are removed first, so a second call replaces the list instead of adding to it.
void HelpTopicListViewController::setSections(std::vector<Section> sections)
{
    sections_ = std::move(sections);
    table_->removeAllRows();
    for (const Section& section : sections_) {
        if (!section.header.isEmpty()) table_->addSectionHeader(section.header);
        for (const Row& row : section.rows) {
            auto* cell = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Default);
            cell->setObjectName("ListsCell");
            cell->textLabel()->setText(row.title);
            if (row.disclosure) cell->setAccessoryType(kit::KVTableViewCell::kDisclosureIndicator);
            table_->addCell(cell);
        }
    }
}

// An unknown section has 0 rows. rowTitle() and selectRow() rely on this: their row test then
// fails for every row, which spares them a section test of their own.
int HelpTopicListViewController::numberOfRowsInSection(int section) const
{
    return section >= 0 && section < numberOfSections()
               ? static_cast<int>(sections_[static_cast<size_t>(section)].rows.size())
               : 0;
}

QString HelpTopicListViewController::rowTitle(int section, int row) const
{
    if (row < 0 || row >= numberOfRowsInSection(section)) return {};
    return sections_[static_cast<size_t>(section)].rows[static_cast<size_t>(row)].title;
}

QString HelpTopicListViewController::sectionHeader(int section) const
{
    return section >= 0 && section < numberOfSections() ? sections_[static_cast<size_t>(section)].header : QString();
}

// Positions outside the list and rows without an action are ignored. The action runs straight from
// the stored row, so it must not replace this list's sections while it runs.
void HelpTopicListViewController::selectRow(int section, int row)
{
    if (row < 0 || row >= numberOfRowsInSection(section)) return;
    const Row& chosen = sections_[static_cast<size_t>(section)].rows[static_cast<size_t>(row)];
    if (chosen.action) chosen.action();
}

void HelpTopicListViewController::doneTouched() { DismissScreen(this); }

// The title is the key for the translated row text, which also names the page screen unless
// screenTitle is given. The action keeps its own copies of the strings because it runs long after
// the constructor that made the row has returned. Each tap makes a new page screen, and its page
// and folder are set before it is shown, since the first showing loads them.
HelpTopicListViewController::Row HelpTopicListViewController::pageRow(const char* title, std::string page,
                                                                      std::string folder, QString screenTitle)
{
    const QString shown = app::Localized(title);
    if (screenTitle.isEmpty()) screenTitle = shown;
    return {shown, [this, page = std::move(page), folder = std::move(folder), screenTitle] {
                auto* item = new HelpItemViewController;
                item->setContentPathInit(page);
                item->setContentDirInit(folder.empty() ? HelpFolder() : folder);
                item->setWindowTitle(screenTitle);
                ShowScreen(this, item);
            }};
}

std::string HelpListViewController::siteCountry(double longitudeDegrees, double latitudeDegrees)
{
    // The search takes radians, longitude first. A negative result is treated as no city found and
    // gives the empty country.
    Location city{};
    if (FindNearestCity(0, GetCityCount(), &city, longitudeDegrees * kDegToRadFull, latitudeDegrees * kDegToRadFull) <
        0)
        return {};
    return GetCountryCode(city.country);
}

QString HelpListViewController::versionHeader()
{
    // Without an application version the short version fills both places: a short version of 7.1
    // would read "Zenithara 7, 7.1 (7.1)".
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty()) version = app::ZenitharaAppDelegate::kShortVersion;
    return app::Localized(kProductName) + ", " + app::ZenitharaAppDelegate::kShortVersion + " (" + version + ")";
}

HelpListViewController::HelpListViewController(fnd::UserDefaults& defaults, double siteLongitudeDegrees,
                                               double siteLatitudeDegrees, app::ZenitharaAppDelegate* delegate,
                                               QWidget* parent)
    : HelpTopicListViewController(parent)
{
    setObjectName("HelpListView");
    setWindowTitle(app::Localized("%1 Help").arg(app::Localized(kProductName)));
    // Makes a row whose screen is built by make() at the tap, not with the hub, so an unopened
    // list costs nothing. The row's title becomes the screen's title.
    const auto push = [this](QString title, std::function<QWidget*()> make) {
        return Row{title, [this, title, make] {
                       QWidget* screen = make();
                       screen->setWindowTitle(title);
                       ShowScreen(this, screen);
                   }};
    };
    Section general{app::Localized("General"), {}};
    general.rows.push_back(pageRow("Data Migration", "Data Migration.html"));
    general.rows.push_back(pageRow("Introduction", "Introduction.html"));
    general.rows.push_back({app::Localized("Quick Start"), [this] {
                                // The help closes first; the coach marks come over the chart screen.
                                doneTouched();
                                // The delayed call has no target and its lambda captures nothing,
                                // so it does not depend on this list still existing when it runs.
                                fnd::RunLoop::main().performAfter(kQuickStartDelay, nullptr, "showCoachMarks", [] {
                                    app::ScreenDirectory::shared().open("quickStart", nullptr);
                                });
                            }});
    general.rows.push_back(
        push(app::Localized("Basic Concepts"), [] { return new HelpBasicConceptsListViewController; }));
    // Decided once, when the hub is built; the row and its request keep this site even if the
    // chart's site changes later. The rows hold a plain pointer to the settings store, which must
    // outlive the hub.
    if (siteCountry(siteLongitudeDegrees, siteLatitudeDegrees) == "US")
        general.rows.push_back(push(
            app::Localized("Local Astronomy Events"), [store = &defaults, siteLongitudeDegrees, siteLatitudeDegrees] {
                auto* events = new NightSkyNetworkViewController(*store);
                events->setRequest(events->requestForSite(siteLongitudeDegrees, siteLatitudeDegrees));
                return events;
            }));
    general.rows.push_back(
        push(app::Localized("Links"), [store = &defaults] { return new LinksViewController(*store); }));

    Section specific{app::Localized("App Specific"), {}};
    specific.rows = {
        pageRow("Sky Chart Help", "Sky Chart.html"),
        pageRow("Search Help", "Search.html"),
        push(app::Localized("Selection Help"), [] { return new HelpSelectionListViewController; }),
        push(app::Localized("Settings Help"), [] { return new HelpSettingsListViewController; }),
        pageRow("Time Flow Help", "Time Flow.html"),
        pageRow("Tonight at a Glance Help", "Tonight at a Glance.html"),
        pageRow("Compass & AR Help", "Compass & AR.html"),
        pageRow("Night Vision Help", "Night Vision.html"),
        pageRow("Calendar Help", "Calendar.html"),
        pageRow("Social Stargazing Help", "Social Stargazing Help.html"),
    };

    // Makes the action for a web row. The lambda keeps the bare pointers, so the delegate must
    // outlive the hub and the address must be a constant such as those at the top.
    const auto open = [delegate](const char* url) {
        return [delegate, url] {
            if (delegate) delegate->openURL(url);
        };
    };
    Section version{versionHeader(), {}};
    // The false in each row leaves out the disclosure arrow, as these rows push no further list or
    // page.
    version.rows = {
        {app::Localized("Rate on iTunes App Store"),
         [delegate] {
             if (delegate) delegate->doRatingOnStore();
         },
         false},
        {app::Localized("Community Forums"), open(kCommunityForumURL), false},
        {app::Localized("Join Email List"), open(kMailingListURL), false},
    };
    setSections({general, specific, version});
}

HelpListViewController* HelpListViewController::showHelp(QWidget* from, const app::ChartModel& model,
                                                         app::ZenitharaAppDelegate& delegate,
                                                         fnd::UserDefaults& defaults)
{
    const app::ChartModel::Place site = model.place();
    // The model's place is in radians and the hub takes degrees, hence the divisions: a longitude
    // of pi/2 becomes 90. siteCountry() turns the degrees back into radians for its search.
    auto* hub =
        new HelpListViewController(defaults, site.longitude / kDegToRadFull, site.latitude / kDegToRadFull, &delegate);
    kit::KVNavigationController::presentModally(
        hub, from ? from->window() : nullptr, "helpStack", [hub] { hub->doneTouched(); }, QSize(640, 720));
    return hub;
}

HelpSettingsListViewController::HelpSettingsListViewController(QWidget* parent) : HelpTopicListViewController(parent)
{
    setObjectName("HelpSubsectionListView");
    // The first string of a row is its translation key, the second the file name in the help
    // folder. The two are independent: "Saved Settings Help" opens "Settings Files.html".
    setSections({
        {app::Localized("Time & Location Help"),
         {pageRow("Date & Time Help", "Date & Time.html"), pageRow("Location Help", "Location.html")}},
        {app::Localized("Display Options Help"),
         {pageRow("Appearance & Behavior Help", "Appearance.html"), pageRow("Notifications Help", "Notifications.html"),
          pageRow("Horizon & Sky Help", "Horizon & Sky.html"), pageRow("Solar System Help", "Solar System.html"),
          pageRow("Stars Help", "Stars.html"), pageRow("Deep Sky Help", "Deep Sky.html"),
          pageRow("Milky Way Help", "Milky Way.html"), pageRow("Constellations Help", "Constellations.html")}},
        {app::Localized("User Data"),
         {pageRow("Saved Settings Help", "Settings Files.html"), pageRow("Storage Help", "Storage.html")}},
        {app::Localized("Account Help"), {pageRow("Orbitra", "Account Help.html")}},
    });
}

HelpSelectionListViewController::HelpSelectionListViewController(QWidget* parent) : HelpTopicListViewController(parent)
{
    setObjectName("HelpSubsectionListView");
    // One section without a header, so no header row is added and the flat index of a tap equals
    // the row.
    setSections({{{},
                  {pageRow("Object Info Help", "Object Info.html"), pageRow("Center Object Help", "Center.html"),
                   pageRow("Orbit Object Help", "Orbit.html"), pageRow("Galaxy View Help", "GalaxyView.html"),
                   pageRow("Pronounce Help", "Pronounce.html"), pageRow("Audio Tour Help", "Audio.html")}}});
}

HelpBasicConceptsListViewController::HelpBasicConceptsListViewController(QWidget* parent)
    : HelpTopicListViewController(parent)
{
    setObjectName("HelpBasicConceptsListView");
    // The groups become sections without headers, so flat indexes run straight through: the first
    // group takes 0 to 7, and 8 is "Star Names and Catalogs". A title is also the name of its
    // file, so rewording one here changes the page that is looked for.
    const std::vector<std::vector<const char*>> titles = {
        {"Astronomical Coordinates", "Equinoxes", "Date and Time", "The Seasons", "Phases and Tides of the Moon",
         "Solar and Lunar Eclipses", "Motion of the Planets", "Orbital Mechanics"},
        {"Star Names and Catalogs", "Properties of the Stars", "Star Formation and Evolution", "How Stars Die"},
        {"Double, Multiple, and Binary Stars", "Variable Stars, Novae, and Supernovae", "Deep Sky Objects",
         "Star Clusters", "Nebulae", "The Milky Way", "Galaxies"},
    };
    const std::string folder = BasicConceptsFolder();
    std::vector<Section> sections;
    for (const auto& group : titles) {
        Section section;
        for (const char* title : group) {
            // The one title whose file is named differently. The file name is built from the
            // untranslated title, so it is the same in every language.
            const std::string page =
                std::string(title) == "Equinoxes" ? "Precession of the Equinoxes.html" : std::string(title) + ".html";
            section.rows.push_back(pageRow(title, page, folder, app::Localized("Help")));
        }
        sections.push_back(std::move(section));
    }
    setSections(std::move(sections));
}

QuickStartViewsController::QuickStartViewsController(QWidget* parent) : kit::MultiPageViewController(parent)
{
    setObjectName("MultiPageView");
}

void QuickStartViewsController::buildViewControllers()
{
    // Emptied first, so that building again does not append a second set of pages.
    viewControllers().clear();
    for (int i = 0; i < kPageCount; ++i) {
        auto* page = new HelpItemViewController;
        // The index runs from 0 to kPageCount - 1 and is part of the file name. All the screens
        // are made at once, but each reads its file only when it is first shown.
        page->setContentPathInit("QuickStart" + std::to_string(i) + ".html");
        page->setContentDirInit(HelpFolder());
        viewControllers().push_back(page);
    }
}

}  // namespace help
