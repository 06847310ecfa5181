/*
 * Edits one observing session in a table of five cells: name, site, start, end and comments. Edits
 * go into the session record in memory at once and raise needsSave_; the record is persisted a
 * single time, when the page disappears. Site and times are redrawn after each change and on
 * profile events, in that order, because the times are shown by the clock of the session's site.
 * The text fields are filled at construction and written back when their editing ends.
 */
#include "ObservingSessionViewController.h"

#include "AppIcons.h"
#include "InfoScreens.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "KVTextField.h"
#include "KVTextView.h"
#include "ListRows.h"
#include "LocationPickerViewController.h"
#include "SearchableRows.h"
#include "SessionRows.h"
#include "SessionTimePicker.h"
#include "SettingsPages.h"

#include <ObservingSession.h>
#include <ObservingSite.h>
#include <PFObjectUpdateListener.h>
#include <UserProfile.h>

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace sessions {

namespace {

using settings::L;

// Reads a text field of the record without throwing: a missing, null or non-string value gives an
// empty string.
std::string TextOf(const app::ZNPFObject& record, const char* key)
{
    const nlohmann::json value = record.objectForKey(key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// The counterpart for numbers: without a stored number, "startJD" reads as 0.0.
double NumberOf(const app::ZNPFObject& record, const char* key)
{
    const nlohmann::json value = record.objectForKey(key);
    return value.is_number() ? value.get<double>() : 0.0;
}

// A row holding a label above (or beside) an editing control.
kit::KVTableViewCell* EditingCell(const QString& title, QWidget* control, bool stacked, QLabel** label)
{
    auto* cell = new kit::KVTableViewCell;
    cell->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    // The casts give both branches one type; pointers to the two sibling layouts have no common
    // type for the conditional operator.
    QBoxLayout* row = stacked ? static_cast<QBoxLayout*>(new QVBoxLayout(cell->contentView()))
                              : static_cast<QBoxLayout*>(new QHBoxLayout(cell->contentView()));
    row->setContentsMargins(16, 6, 16, 6);
    *label = settings::CellLabel(title, cell->contentView());
    row->addWidget(*label);
    // The control arrives without a parent; from here on the cell's content view owns and deletes
    // it.
    control->setParent(cell->contentView());
    row->addWidget(control, 1);
    return cell;
}

kit::KVTableViewCell* DetailCell(const QString& title, const char* name)
{
    auto* cell = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Value1);
    cell->setObjectName(name);
    cell->textLabel()->setText(title);
    return cell;
}

}  // namespace

QToolButton* MakeClearButton(QWidget* parent, int side)
{
    auto* button = new QToolButton(parent);
    button->setIcon(app::AppIcons::icon("v7-Close-outlined"));
    button->setFixedSize(side, side);
    // The icon gets the full size of the button, so one number sets both: a side of 18 gives an 18
    // by 18 icon without a border.
    button->setIconSize(QSize(side, side));
    button->setAutoRaise(true);
    button->setToolTip(QObject::tr("Clear"));
    return button;
}

// Builds the cells, puts them in the table, connects the editing signals and then fills everything
// from the record. The session may be null: the update methods check for it and the page stays
// without values.
ObservingSessionViewController::ObservingSessionViewController(app::ChartModel& model, app::UserProfile& profile,
                                                               app::ZNPFObject::Ptr session, QWidget* parent)
    : SettingsSubviewController(parent), model_(model), profile_(profile), session_(std::move(session))
{
    setObjectName("ObservingSessionView");
    setModalDismiss(true);
    setWindowTitle(tr("Observing Session"));
    nameField_ = new kit::KVTextField;
    nameField_->setObjectName("sessionNameTF");
    kit::KVTextField::limitLength(nameField_);
    commentsView_ = new kit::KVTextView;
    commentsView_->setObjectName("commentsTV");
    commentsView_->setMinimumHeight(120);
    // The end of comment editing is noticed through the view's focus-out event, which eventFilter
    // picks up.
    commentsView_->installEventFilter(this);
    QLabel* nameLabel = nullptr;
    QLabel* commentsLabel = nullptr;
    auto* nameCell = EditingCell(L("Session Name"), nameField_, false, &nameLabel);
    nameCell->setObjectName("sessionNameCell");
    siteCell_ = DetailCell(L("Site"), "siteCell");
    startCell_ = DetailCell(L("Starting Time"), "startTimeCell");
    endCell_ = DetailCell(L("Ending Time"), "endTimeCell");
    auto* commentsCell = EditingCell(L("Comments"), commentsView_, true, &commentsLabel);
    commentsCell->setObjectName("commentsCell");
    commentsCell->setMinimumHeight(160);
    kit::KVTableView* table = tableView();
    // The order of this list decides the row numbers that kSiteRow, kStartRow, kEndRow and
    // kCommentsRow stand for. A cell added or moved here needs those constants changed with it.
    for (kit::KVTableViewCell* cell : {nameCell, siteCell_, startCell_, endCell_, commentsCell}) table->addCell(cell);
    table->setRowHeight(kCommentsRow, 160);
    ColorScrollBars(table);
    table->setRowSelectedHandler([this](int row) { tableView_didSelectRow(row); });

    // Qt sends editingFinished on Return and on loss of focus. Return also clears the focus below,
    // so the handler can run twice for one edit; its comparison with the stored name makes the
    // second run do nothing.
    connect(nameField_, &QLineEdit::editingFinished, this, [this] { textFieldDidEndEditing(); });
    connect(nameField_, &QLineEdit::returnPressed, nameField_, [this] { nameField_->clearFocus(); });
    listener_ = std::make_shared<info::ScreenDataListener<ObservingSessionViewController>>(this);
    updateForObservingSession();
    updateObservingSite();
    updateTimes();
}

ObservingSessionViewController::~ObservingSessionViewController()
{
    // Removes both registrations made in viewWillAppear, in case the page is destroyed without
    // having disappeared first.
    profile_.removeFetchedDataListener_forKeys(
        listener_.get(), {app::UserProfile::kObservingSessionsKey, app::UserProfile::kObservingSitesKey});
}

// Overwrites both text fields from the record. The data event and appear handlers leave this call
// out, so an update from the profile does not wipe out what is being typed.
void ObservingSessionViewController::updateForObservingSession()
{
    if (!session_) return;
    nameField_->setText(QString::fromStdString(TextOf(*session_, "name")));
    commentsView_->setPlainText(QString::fromStdString(TextOf(*session_, "comments")));
}

void ObservingSessionViewController::updateObservingSite()
{
    // A null session and a record of another type both end up with no site, and the cell then
    // reads "Undefined".
    auto* session = dynamic_cast<app::ObservingSession*>(session_.get());
    const std::shared_ptr<app::ObservingSite> site = session ? session->site(profile_) : nullptr;
    if (!site) {
        siteCell_->detailTextLabel()->setText(L("Undefined"));
        // The cell deletes the clear button with its accessory.
        if (deleteSiteBtn_) siteCell_->setAccessoryView(nullptr);
        return;
    }
    siteCell_->detailTextLabel()->setText(site->isDataAvailable() ? QString::fromStdString(site->name())
                                                                  : tr("Fetching..."));
    // The button doubles as the sign that a site was already shown. Without this return, each
    // refresh would make another button.
    if (deleteSiteBtn_) return;
    // Made without a parent because the cell takes it over as its accessory view.
    deleteSiteBtn_ = MakeClearButton(nullptr, 18);
    deleteSiteBtn_->setObjectName("deleteSiteBtn");
    connect(deleteSiteBtn_, &QToolButton::clicked, this, [this] { accessoryButtonTapped(); });
    siteCell_->setAccessoryView(deleteSiteBtn_);
}

void ObservingSessionViewController::updateTimes()
{
    if (!session_) return;
    // One clock, taken from the session, serves both times. A change of site can therefore change
    // the displayed text while the stored Julian dates stay the same, which is why updateTimes
    // follows each site change.
    const auto clock = SessionClock(profile_, session_.get());
    startCell_->detailTextLabel()->setText(
        QString::fromStdString(kit::Utility::formatLocalDateTime_forSite(NumberOf(*session_, "startJD"), clock)));
    endCell_->detailTextLabel()->setText(
        QString::fromStdString(kit::Utility::formatLocalDateTime_forSite(NumberOf(*session_, "endJD"), clock)));
}

void ObservingSessionViewController::tableView_didSelectRow(int row)
{
    // The name and comments rows fall through both branches, as they are edited in place by their
    // own controls.
    if (row == kSiteRow) {
        auto* picker = new settings::LocationPickerViewController(model_, profile_, 0);
        picker->setLocationPickerDelegate(this);
        // The picker is pushed onto the current stack if pushPage accepts it and presented
        // separately if not. Its delegate is set beforehand, so a pick finds this editor either
        // way.
        if (!pushPage(picker)) info::Present(this, picker);
    } else if (row == kStartRow || row == kEndRow) {
        setTime(row);
    }
}

// Answers true in every case, also when there is no session or no site and nothing is stored.
bool ObservingSessionViewController::observingSitePicked(const std::shared_ptr<app::ObservingSite>& site)
{
    if (!session_ || !site) return true;
    // This changes the record in memory; needsSave_ has viewWillDisappear persist it.
    session_->setPointer("site", site);
    needsSave_ = true;
    updateObservingSite();
    updateTimes();
    return true;
}

void ObservingSessionViewController::accessoryButtonTapped()
{
    if (!session_) return;
    // Clearing stores a null under "site" and keeps the key. The refresh below then finds no site,
    // writes "Undefined" and drops the clear button.
    session_->setObject("site", nullptr);
    needsSave_ = true;
    updateObservingSite();
    updateTimes();
}

void ObservingSessionViewController::setTime(int row)
{
    if (!session_) return;
    const bool start = row == kStartRow;
    // The picker's answer may come after this editor is gone; the guarded pointer then reads null
    // and the pick is ignored.
    QPointer<ObservingSessionViewController> self(this);
    OpenTimePicker(this, model_, start ? L("Pick Starting Time") : L("Pick Ending Time"),
                   NumberOf(*session_, start ? "startJD" : "endJD"), SessionClock(profile_, session_.get()),
                   [self, row](double jd) {
                       if (self) self->timeDatePicked(row, jd);
                   });
}

void ObservingSessionViewController::timeDatePicked(int row, double julianDate)
{
    // Rows other than start and end are turned away here, so below a row that is not kStartRow can
    // be taken as the end.
    if (!session_ || (row != kStartRow && row != kEndRow)) return;
    double start = NumberOf(*session_, "startJD");
    double end = NumberOf(*session_, "endJD");
    // The picked time is fitted into the span of start and end together, and both values are
    // written back, not just the picked one.
    PickSpanTime(start, end, row == kStartRow, julianDate);
    session_->setObject("startJD", start);
    session_->setObject("endJD", end);
    needsSave_ = true;
    updateTimes();
}

void ObservingSessionViewController::textFieldDidEndEditing()
{
    if (!session_) return;
    const std::string text = nameField_->text().toStdString();
    // Leaving the field without a change must not cause a save. A record without a name reads as
    // empty text, so an empty field also counts as unchanged.
    if (text == TextOf(*session_, "name")) return;
    session_->setObject("name", text);
    needsSave_ = true;
}

void ObservingSessionViewController::textViewDidEndEditing()
{
    if (!session_) return;
    const std::string text = commentsView_->toPlainText().toStdString();
    // Works like the name: equal text returns before the record is touched or the save flag is
    // raised.
    if (text == TextOf(*session_, "comments")) return;
    session_->setObject("comments", text);
    needsSave_ = true;
}

bool ObservingSessionViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == commentsView_ && event->type() == QEvent::FocusOut) textViewDidEndEditing();
    // The event is passed on in every case; swallowing the focus-out here would keep the text view
    // from handling its own loss of focus.
    return SettingsSubviewController::eventFilter(watched, event);
}

void ObservingSessionViewController::dataUpdatedWithEventKey(const std::string& key)
{
    // Either key can change what is shown: a session event may bring another site or other times,
    // a site event the site's name or clock. Name and comments are left as typed.
    if (key == app::UserProfile::kObservingSitesKey || key == app::UserProfile::kObservingSessionsKey) {
        updateObservingSite();
        updateTimes();
    }
}

void ObservingSessionViewController::viewWillAppear()
{
    // The one Done: the base's, on the bar while the editor shows.
    if (needsDone()) info::ShowBarAction(this, findChild<QAction*>("doneButton"), true);
    // Registered while the page shows; the two updates below fetch what changed before that.
    profile_.addFetchedDataListener_forKeys(
        listener_, {app::UserProfile::kObservingSessionsKey, app::UserProfile::kObservingSitesKey});
    updateObservingSite();
    updateTimes();
}

void ObservingSessionViewController::viewWillDisappear()
{
    // Hidden without asking needsDone(), so the bar is cleared even if that answer changed while
    // the page was up.
    info::ShowBarAction(this, findChild<QAction*>("doneButton"), false);
    // The listener goes before the save below, so data events set off by that save do not come
    // back to this page.
    profile_.removeFetchedDataListener_forKeys(
        listener_.get(), {app::UserProfile::kObservingSessionsKey, app::UserProfile::kObservingSitesKey});
    // What is being typed counts as entered.
    textFieldDidEndEditing();
    textViewDidEndEditing();
    if (!needsSave_ || !session_) return;
    // Lowered before the save starts, so showing and closing the page again without an edit does
    // not persist a second time. No completion block is passed, so the result is not reported
    // here.
    needsSave_ = false;
    session_->persistForUserProfile_withBlock(profile_, nullptr);
}

}  // namespace sessions
