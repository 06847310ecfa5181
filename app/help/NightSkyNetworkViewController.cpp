/*
 * Loads club events once, on first show, and lays them out as a flat table of date headers, event
 * rows and a closing credits section. The loader calls finishLoadEvents with the feed, which is
 * kept for as long as the screen lives. Flat rows carry their section and row numbers, and a tap
 * uses these to find the event in the feed again. Event pages are built as text and shown in the
 * browser; the credits come from the help folder.
 */
#include "NightSkyNetworkViewController.h"

#include "AppTheme.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "HelpItemViewController.h"
#include "HelpNavigation.h"
#include "HelpPages.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "Localized.h"
#include "SectionedRows.h"
#include "SkyConstants.h"
#include "Utility.h"
#include "WebBrowserViewController.h"

#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include <cmath>

namespace help {

// Nothing is requested here, which leaves the caller time to use setRequest before the first show.
NightSkyNetworkViewController::NightSkyNetworkViewController(fnd::UserDefaults& defaults, QWidget* parent)
    : kit::KVViewController(parent),
      defaults_(defaults),
      table_(new kit::KVTableView(this)),
      model_(new equipment::SectionedRowsModel(this)),
      activity_(new QLabel(app::Localized("Loading events…"), this))
{
    setObjectName("NightSkyNetworkView");
    setWindowTitle(app::Localized("Local Astronomy Events"));
    activity_->setObjectName("activityIndicator");
    activity_->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(activity_);
    layout->addWidget(table_, 1);
    table_->setModel(model_);
    table_->setItemDelegate(new equipment::SectionedRowDelegate(model_, table_));
    connect(table_, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { selectFlatRow(index.row()); });
    connect(table_, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { selectFlatRow(index.row()); });
}

NightSkyNetworkViewController::~NightSkyNetworkViewController() = default;

ClubEventsRequest NightSkyNetworkViewController::requestForSite(double longitudeDegrees, double latitudeDegrees) const
{
    ClubEventsRequest request;
    request.host = ClubEventsHosts::serviceHost(defaults_);
    request.latitudeDegrees = latitudeDegrees;
    request.longitudeDegrees = longitudeDegrees;
    // The day is taken from the computer's local date at the moment of the call.
    const QDate today = QDate::currentDate();
    request.year = today.year();
    request.month = today.month();
    request.day = today.day();
    return request;
}

void NightSkyNetworkViewController::showEvent(QShowEvent* event)
{
    kit::KVViewController::showEvent(event);
    // Without this flag each return to the screen, for instance after closing an event page, would
    // load the feed again.
    if (!started_) loadEvents();
}

void NightSkyNetworkViewController::loadEvents()
{
    started_ = true;
    activity_->show();
    // The callback holds a bare pointer to this screen, which also owns the loader, so it must not
    // run once the screen is gone. With no request set, the site is longitude 0, latitude 0.
    loader_ = std::make_unique<ClubEventsLoader>(
        request_ ? *request_ : requestForSite(0, 0),
        [this](std::shared_ptr<const ClubEventsFeed> feed) { finishLoadEvents(std::move(feed)); });
}

void NightSkyNetworkViewController::finishLoadEvents(std::shared_ptr<const ClubEventsFeed> feed)
{
    feed_ = std::move(feed);
    activity_->hide();
    // With no events the table keeps no rows at all, the credits included. validDocument separates
    // a proper answer without events from a failed read, so that the user is told to check the
    // connection only in the second case.
    if (feed_->events().empty()) {
        kit::Utility::showAlertWithTitle_message(
            app::Localized("Night Sky Network"),
            feed_->validDocument()
                ? app::Localized("No events were found for your location.")
                : app::Localized(
                      "Unable to retrieve events.\n\nPlease check your internet access or try again later."));
        return;
    }
    std::vector<equipment::ListRow> rows;
    // Two dates with 3 and 1 events give flat rows 0 (header), 1 to 3, 4 (header), 5, 6 (credits
    // header) and 7 (credits). The date sections are 0 and 1, and the credits get section 2, the
    // number of date sections.
    const int sections = static_cast<int>(feed_->sectionCounts().size());
    for (int s = 0; s < sections; ++s) {
        equipment::ListRow header;
        header.kind = equipment::ListRow::Kind::Header;
        header.section = s;
        header.text = headerOfSection(s);
        rows.push_back(header);
        for (int r = 0; r < feed_->sectionCounts()[static_cast<size_t>(s)]; ++r) {
            const NSNEvent* event = feed_->eventAt(s, r);
            // The kind is left at its default; selectFlatRow acts on Record rows only, so event
            // and credits rows depend on that default.
            equipment::ListRow row;
            row.section = s;
            row.row = r;
            row.text = QString::fromStdString(event ? event->title : std::string());
            // An event without a club name is labelled as a regional or national one.
            row.detail = event && !event->clubName.empty() ? QString::fromStdString(event->clubName)
                                                           : app::Localized("Regional/National Event");
            row.accessory = kit::KVTableViewCell::kDisclosureIndicator;
            rows.push_back(row);
        }
    }
    equipment::ListRow creditsHeader;
    creditsHeader.kind = equipment::ListRow::Kind::Header;
    creditsHeader.section = sections;
    rows.push_back(creditsHeader);
    equipment::ListRow credits;
    credits.section = sections;
    credits.text = app::Localized("Night Sky Network Credits");
    credits.accessory = kit::KVTableViewCell::kDisclosureIndicator;
    rows.push_back(credits);
    model_->setRows(std::move(rows));
}

int NightSkyNetworkViewController::numSections() const
{
    // The extra section is the credits; before the feed arrives there are none.
    return feed_ ? static_cast<int>(feed_->sectionCounts().size()) + 1 : 0;
}

QString NightSkyNetworkViewController::headerOfSection(int section) const
{
    // The section's first event supplies the date for the whole section. A start date that is not
    // of the form yyyy-MM-dd is shown as it was received, and a section without events, such as
    // the credits, gives an empty header.
    const NSNEvent* first = feed_ ? feed_->eventAt(section, 0) : nullptr;
    if (!first) return {};
    const QDate date = QDate::fromString(QString::fromStdString(first->startDate), "yyyy-MM-dd");
    return date.isValid() ? QLocale().toString(date, QLocale::LongFormat) : QString::fromStdString(first->startDate);
}

const NSNEvent* NightSkyNetworkViewController::eventForIndexPath(int section, int row) const
{
    return feed_ ? feed_->eventAt(section, row) : nullptr;
}

void NightSkyNetworkViewController::selectFlatRow(int flat)
{
    const equipment::ListRow* row = model_->rowAt(flat);
    // Taps on headers, and on rows the model does not know, do nothing.
    if (!row || row->kind != equipment::ListRow::Kind::Record || !feed_) return;
    // The credits section's number is one past the last date section, so this test must come
    // before the feed is asked for an event.
    if (row->section == static_cast<int>(feed_->sectionCounts().size())) return showCredits();
    if (const NSNEvent* event = feed_->eventAt(row->section, row->row)) showEventPage(*event);
}

std::string NightSkyNetworkViewController::pageForEvent(const NSNEvent& event) const
{
    const int theme = kit::AppTheme::appTheme();
    const char* sheet = theme == 2 ? "Onyx" : theme == 3 ? "NightVision" : "Classic";
    return ClubEventPage(event, std::string("./") + sheet + ".css", ClubEventsHosts::mapHost(defaults_));
}

void NightSkyNetworkViewController::showEventPage(const NSNEvent& event)
{
    auto* browser = new tonight::WebBrowserViewController;
    // The home is the page's own text, not an address; setHomeIsText tells the browser so.
    browser->setHome(pageForEvent(event));
    browser->setHomeIsText(true);
    browser->setWindowTitle(QString());
    if (StackOf(this)) browser->setWantsDone(false);
    ShowScreen(this, browser);
}

void NightSkyNetworkViewController::showCredits()
{
    auto* credits = new HelpItemViewController;
    credits->setForceIPad(true);
    credits->setContentPathInit("Night Sky Network.html");
    // The credits page is looked up in the preferred language's help folder, or the English one.
    credits->setContentDirInit(HelpFolder());
    credits->setWindowTitle(app::Localized("Credits"));
    ShowScreen(this, credits);
}

void NightSkyNetworkViewController::doneTouched() { DismissScreen(this); }

}  // namespace help
