/*
 * Shows one session as a single-row list above a second list with its observations. Both models
 * read from the screen, which holds the session record and a vector gathered from the profile.
 * refreshObservations refills that vector, sets the title and reloads both models; it runs at
 * construction, on each show and on each data event received while shown. Taps lead to the session
 * editor or, after a check of the record, to the opener shared with the observations screen.
 */
#include "ObservingSessionSummaryViewController.h"

#include "InfoScreens.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "KVTableViewCellDelegate.h"
#include "ListRows.h"
#include "NavigationController.h"
#include "ObservationsViewController.h"
#include "ObservingSessionsViewController.h"
#include "SessionRows.h"
#include "Utility.h"

#include <PFObjectUpdateListener.h>
#include <ProfileCollections.h>
#include <UserProfile.h>

#include <QBoxLayout>
#include <QLabel>
#include <QListView>

namespace sessions {

// The one row of the session: its name and its start at its site.
class ObservingSessionSummaryViewController::SessionRow : public info::ScreenRows {
public:
    explicit SessionRow(ObservingSessionSummaryViewController* screen) : ScreenRows(screen), screen_(screen) {}
    // The count stays 1 even for a null session; data then returns empty values, so the row is
    // blank.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const app::ZNPFObject::Ptr& session = screen_->observingSession();
        if (!index.isValid() || !session) return {};
        switch (role) {
        case Qt::DisplayRole: {
            // A name that is absent or not a string is shown as empty text, since
            // get<std::string>() would throw on it.
            const nlohmann::json name = session->objectForKey("name");
            return QString::fromStdString(name.is_string() ? name.get<std::string>() : "");
        }
        case kit::KVTableViewCellDelegate::kDetailRole:
            return QString::fromStdString(SessionDateText(screen_->profile(), *session));
        case kit::KVTableViewCellDelegate::kAccessoryRole: return int(kit::KVTableViewCell::kDisclosureIndicator);
        default: return {};
        }
    }

private:
    ObservingSessionSummaryViewController* screen_;
};

// Model for the lower list. It keeps no data of its own: count and records come from the screen's
// vector, so that vector must be followed by a reload whenever it changes.
class ObservingSessionSummaryViewController::Rows : public info::ScreenRows {
public:
    explicit Rows(ObservingSessionSummaryViewController* screen) : ScreenRows(screen), screen_(screen) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(screen_->observingSessionObservations().size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Guards against an index older than the last refresh, whose row may now lie beyond the
        // end of the vector.
        if (!index.isValid() || index.row() >= rowCount()) return {};
        // A record of another type becomes null in the cast, and ObservationRowData answers null
        // with an empty value.
        return ObservationRowData(screen_->profile(),
                                  dynamic_cast<app::SkyObjectObservation*>(
                                      screen_->observingSessionObservations()[size_t(index.row())].get()),
                                  role);
    }

private:
    ObservingSessionSummaryViewController* screen_;
};

// Builds the page from top to bottom, wires both lists and fills them at the end. The models exist
// from the initializer list on, which the closing refresh relies on because it reloads them.
ObservingSessionSummaryViewController::ObservingSessionSummaryViewController(app::UserProfile& profile,
                                                                             app::ZNPFObject::Ptr session,
                                                                             QWidget* parent)
    : KVViewController(parent),
      profile_(profile),
      session_(std::move(session)),
      sessionRow_(new QListView(this)),
      header_(new QLabel(tr("Observations").toUpper(), this)),
      mainTable_(new QListView(this)),
      sessionModel_(new SessionRow(this)),
      model_(new Rows(this))
{
    setObjectName("ObservingSessionSummaryViewController");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 16, 0, 0);
    layout->setSpacing(0);
    for (QListView* list : {sessionRow_, mainTable_}) {
        // Each list gets a delegate of its own with the list as parent, because setItemDelegate
        // does not take ownership.
        auto* delegate = new kit::KVTableViewCellDelegate(list);
        delegate->setSubtitleStyle(true);
        list->setItemDelegate(delegate);
    }
    sessionRow_->setObjectName("sessionRow");
    sessionRow_->setModel(sessionModel_);
    // The height is fixed so that this list stays one row tall; the stretch factor given to the
    // main table sends the remaining space there.
    sessionRow_->setFixedHeight(64);
    info::SetUpRowList(sessionRow_, [this](const QModelIndex&) { sessionRowSelected(); });
    layout->addWidget(sessionRow_);
    layout->addSpacing(16);
    header_->setObjectName("observationsHeader");
    // A widget's font is changed through a copy that is set back, as font() gives read-only
    // access.
    QFont font = header_->font();
    font.setPixelSize(14);
    header_->setFont(font);
    header_->setFixedHeight(kit::KVTableView::sectionHeaderHeight());
    // Passing both colour names in one arg call fills the two places in a single pass; name()
    // yields the "#rrggbb" form that a style sheet accepts.
    header_->setStyleSheet(QString("color: %1; background: %2; padding-left: 16px")
                               .arg(kit::KVTableView::sectionHeaderTextColor().name(),
                                    kit::KVTableView::sectionHeaderBackgroundColor().name()));
    layout->addWidget(header_);
    mainTable_->setObjectName("mainTable");
    mainTable_->setModel(model_);
    info::SetUpRowList(mainTable_,
                       [this](const QModelIndex& index) { tableView_didSelectRowAtIndexPath(index.row()); });
    layout->addWidget(mainTable_, 1);
    listener_ = std::make_shared<info::ScreenDataListener<ObservingSessionSummaryViewController>>(this);
    refreshObservations();
}

ObservingSessionSummaryViewController::~ObservingSessionSummaryViewController()
{
    // Covers destruction while the screen is still visible, when hideEvent of this class is no
    // longer called.
    profile_.removeFetchedDataListener_forKeys(listener_.get(), {app::UserProfile::kObservingSessionsKey});
}

// The session is the one criterion set in the configuration; the others are left empty. The vector
// is replaced before the title and the reloads, which both depend on it.
void ObservingSessionSummaryViewController::refreshObservations()
{
    observations_ = GatherObservations(profile_, {std::nullopt, nullptr, session_, false});
    // The same word for every number, as the summary has always read.
    setWindowTitle(QString("%1 %2").arg(observations_.size()).arg(tr("Observations")));
    // The window's title is changed just while this screen is on top, so a refresh underneath
    // another screen leaves that screen's title in place.
    if (ui::NavigationController* stack = info::NavigationControllerOf(this))
        if (stack->topViewController() == this) stack->window()->setWindowTitle(windowTitle());
    // The upper row is reloaded too, because the session's name, start or site may have changed
    // since it was drawn.
    sessionModel_->reload();
    model_->reload();
}

// The key is not looked at, since the screen registers for a single one.
void ObservingSessionSummaryViewController::dataUpdatedWithEventKey(const std::string&) { refreshObservations(); }

// The editor gets the session pointer held here, and the refresh in showEvent brings the row up to
// date when the user returns.
void ObservingSessionSummaryViewController::sessionRowSelected()
{
    ObservingSessionsViewController::openSessionEditor(this, session_);
}

void ObservingSessionSummaryViewController::tableView_didSelectRowAtIndexPath(int row)
{
    if (row < 0 || row >= int(observations_.size())) return;
    auto* observation = dynamic_cast<app::SkyObjectObservation*>(observations_[size_t(row)].get());
    // The same test as on the observations screen: wrong type, data not yet fetched and unresolved
    // object all end in the alert. The order matters, because the later calls need a record that
    // is not null.
    if (!observation || !observation->isDataAvailable() || !observation->isSkyObjectDictionaryValid()) {
        kit::Utility::showUnrecognizedAlert();
        return;
    }
    ObservationsViewController::openObservation(this, observations_[size_t(row)]);
}

void ObservingSessionSummaryViewController::showEvent(QShowEvent* event)
{
    KVViewController::showEvent(event);
    // Brings in whatever changed while the screen was hidden and not registered; from the next
    // line on, data events do this.
    refreshObservations();
    profile_.addFetchedDataListener_forKeys(listener_, {app::UserProfile::kObservingSessionsKey});
}

void ObservingSessionSummaryViewController::hideEvent(QHideEvent* event)
{
    // Pairs with the registration in showEvent, so no lists are rebuilt for a screen that is out
    // of sight.
    profile_.removeFetchedDataListener_forKeys(listener_.get(), {app::UserProfile::kObservingSessionsKey});
    KVViewController::hideEvent(event);
}

}  // namespace sessions
