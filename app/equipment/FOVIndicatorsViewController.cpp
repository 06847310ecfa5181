/*
 * Shows two reflex sight switches and the user's field-of-view indicators, and lets the user
 * create, switch, reorder, open and delete the latter. buildRows turns the state into plain row
 * values, and clicks come back as the section and row numbers it put there, which indicatorAt
 * turns into objects. The sections store differently: the switches of section 0 stay in members
 * until the page goes away, while switching, moving or deleting an indicator goes to the profile
 * at once. Callbacks from the profile and the action sheet test a weak pointer to alive_ before
 * they touch the page.
 */
#include "FOVIndicatorsViewController.h"
#include <ChartModel.h>

#include "DialogPlacement.h"
#include "EquipmentCommon.h"

#include "FOVIndicatorEditViewController.h"

#include <ChartView.h>
#include <ChartViewController.h>
#include <FOVIndicatorsSettingsViewController.h>
#include <KVAlertController.h>
#include <KVRoundedButton.h>
#include <KVTableView.h>
#include <KVTableViewCell.h>
#include <ProfileCollections.h>
#include <Settings.h>
#include <Utility.h>

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QTimer>

namespace equipment {

namespace {

// The section of the indicators and of the create button's row. The reflex sight switches are
// section 0.
constexpr int kIndicatorSection = 1;

}  // namespace

FOVIndicatorsViewController::FOVIndicatorsViewController(app::ChartModel& model, app::UserProfile& profile,
                                                         QWidget* parent)
    : SectionedListPage(model, profile, {app::UserProfile::kFOVIndicatorsKey}, parent)
{
    setHelpFilename("Scope Display.html");
    setWindowTitle(Tr("Scope Display"));
    setObjectName("scopeDisplay");
    // The settings are read once, here. From then on the members hold the state, and
    // viewWillDisappear writes them back.
    if (app::Settings* settings = chartModel().settings()) {
        crosshairs_ = settings->scopeDrawCrosshairs;
        telrad_ = settings->scopeDrawTelrad;
        // Reduced to two choices: 1 stays 1, anything else becomes 0, and 0 is written back as 2.
        // A frame of 0 therefore leaves this page as 2.
        coordSegment_ = settings->scopeCoordSystem == 1 ? 1 : 0;
    }
    createButton_ = new kit::KVRoundedButton(Tr("Create FOV"), this);
    createButton_->setObjectName("createFOVButton");
    createButton_->styleAsAddButton();
    createButton_->setMinimumHeight(36);
    QObject::connect(createButton_, &QAbstractButton::clicked, this, [this] { createButtonTapped(); });
    // The button's row: drawn into the list's last row, the button centred between wide margins.
    createRow_ = new QWidget(this);
    auto* line = new QHBoxLayout(createRow_);
    line->setContentsMargins(60, 12, 60, 12);
    line->addWidget(createButton_);
    // Stays hidden until rowsRebuilt has a last row to put it in.
    createRow_->hide();
    settingsAction_ = new QAction(Tr("Options"), this);
    settingsAction_->setObjectName("settingsButton");
    QObject::connect(settingsAction_, &QAction::triggered, this, [this] { settingsTouched(); });
    addBarAction(settingsAction_);
    // The last step, since the rebuild reads the switch members and needs the button and its row
    // to exist.
    reloadTable();
}

// The row is the index in the profile's list, as numbered by buildRows. The result is null for a
// negative row or a record of another type, so callers test it.
app::FOVIndicator::Ptr FOVIndicatorsViewController::indicatorAt(int row) const
{
    if (row < 0) return nullptr;
    return std::dynamic_pointer_cast<app::FOVIndicator>(profile().fovIndicatorAtIndex(size_t(row)));
}

// The order is fixed: a header, two switches, a header, the indicators and the button's row. Three
// indicators give 1 + 2 + 1 + 3 + 1 = 8 rows, and the button sits in row 7.
std::vector<ListRow> FOVIndicatorsViewController::buildRows()
{
    std::vector<ListRow> rows;
    ListRow header;
    header.kind = ListRow::Kind::Header;
    header.text = Tr("Reflex Sight Indicators");
    rows.push_back(header);
    int n = 0;
    // The numbers given here, 0 for the crosshairs and 1 for the Telrad circles, are what
    // fieldOnOffToggled tells them apart by.
    for (auto [title, on] : {std::pair{Tr("Crosshairs"), crosshairs_}, std::pair{Tr("Telrad Circles"), telrad_}}) {
        ListRow row;
        row.section = 0;
        row.row = n++;
        row.text = title;
        row.hasSwitch = row.switchEnabled = true;
        row.switchOn = on;
        row.height = kit::KVTableViewCell::kRowHeight;
        rows.push_back(row);
    }
    header.section = kIndicatorSection;
    header.text = Tr("My Field of View Indicators");
    rows.push_back(header);
    const auto& list = app::records::FOVIndicators(profile());
    for (size_t i = 0; i < list.size(); ++i) {
        // A record that is no indicator, or has no data yet, still gets a row. Skipping it would
        // shift the later rows away from their index in the profile's list.
        auto indicator = std::dynamic_pointer_cast<app::FOVIndicator>(list[i]);
        ListRow row;
        row.section = kIndicatorSection;
        row.row = int(i);
        row.accessory = kit::KVTableViewCell::kDisclosureIndicator;
        row.hasSwitch = true;
        row.available = indicator && indicator->isDataAvailable();
        row.movable = row.deletable = row.available;
        if (indicator) {
            row.text = Q(indicator->descriptionStr());
            row.detail = Q(indicator->detailStr());
            // Only a usable indicator can be switched; fieldOnOffToggled makes the same test again
            // before it stores anything.
            row.switchEnabled = indicator->validEquipmentCombination();
            row.switchOn = row.available && indicator->fovOn();
        }
        rows.push_back(row);
    }
    // The create button's row.
    ListRow button;
    button.kind = ListRow::Kind::Footer;
    button.section = kIndicatorSection;
    // Room for the button's least height of 36 and its margins of 12 above and below, 60 in all.
    button.height = 64;
    rows.push_back(button);
    return rows;
}

void FOVIndicatorsViewController::rowsRebuilt()
{
    // Hidden and disabled while the list is edited.
    createButton_->setVisible(!isEditing());
    createButton_->setEnabled(!isEditing());
    // Counts on buildRows putting the button's row last.
    stampRow(model()->rowCount() - 1, createRow_);
}

void FOVIndicatorsViewController::setEditing(bool editing) { SectionedListPage::setEditing(editing); }

void FOVIndicatorsViewController::viewWillAppear() { SectionedListPage::viewWillAppear(); }

void FOVIndicatorsViewController::viewWillDisappear()
{
    // Without a chart model there are no settings to write and nothing to redraw, so only the base
    // class acts.
    if (!hasChartModel()) return SectionedListPage::viewWillDisappear();
    // The switches of section 0 and the scope frame reach the settings now; the hidden
    // Horizon/Equatorial choice keeps 1 and makes any other frame 2.
    if (app::Settings* settings = chartModel().settings()) {
        settings->scopeCoordSystem = coordSegment_ == 1 ? 1 : 2;
        settings->setScopeDrawTelrad(telrad_);
        settings->setScopeDrawCrosshairs(crosshairs_);
    }
    // Comes after the settings are written, so the redraw already shows the new switches.
    ApplyFOVsAndRedraw(chartModel());
    SectionedListPage::viewWillDisappear();
}

void FOVIndicatorsViewController::settingsTouched()
{
    auto* page = new settings::FOVIndicatorsSettingsViewController(chartModel());
    if (!pushPage(page)) {
        page->setAttribute(Qt::WA_DeleteOnClose);
        kit::DialogPlacement::makeSecondaryWindow(*page, this);
        page->show();
    }
}

void FOVIndicatorsViewController::createButtonTapped()
{
    kit::KVAlertController* sheet = kit::Utility::makeActionSheetWithTitle_message(Tr("Choose FOV Type"), QString());
    kit::Utility::addCancelAlertAction_toAlert_handler(Tr("Cancel"), sheet, nullptr);
    std::weak_ptr<bool> alive = alive_;
    // Wraps a member function so that a choice made after the page has gone does nothing. Each
    // entry of the sheet that creates something goes through it.
    auto guarded = [this, alive](void (FOVIndicatorsViewController::*action)()) {
        return [this, alive, action] {
            if (alive.lock()) (this->*action)();
        };
    };
    kit::Utility::addAlertAction_toAlert_handler(Tr("From Equipment"), sheet,
                                                 guarded(&FOVIndicatorsViewController::createFromEquipmentTouched));
    kit::Utility::addAlertAction_toAlert_handler(Tr("Circular FOV"), sheet,
                                                 guarded(&FOVIndicatorsViewController::createCircularFOVTouched));
    kit::Utility::addAlertAction_toAlert_handler(Tr("Rectangular FOV"), sheet,
                                                 guarded(&FOVIndicatorsViewController::createRectangularFOVTouched));
    kit::Utility::showAlert(sheet);
}

void FOVIndicatorsViewController::createFromEquipmentTouched()
{
    // Not in the user's list yet: the editor adds it once it has a valid combination.
    auto indicator = app::FOVIndicator::create();
    indicator->makeCustomWithFOV(1);
    // Turning the custom flag off makes the editor show the equipment row instead of size fields.
    // Left on, the editor would add the indicator as it closes, even with nothing picked.
    indicator->setUseCustomFOV(false);
    indicator->setFovOn(false);
    indicator->setObject("sortOrder", 0);
    pushEditor(indicator);
}

// A height of 0 is what makes the indicator a circle.
void FOVIndicatorsViewController::createCircularFOVTouched() { addCustom(1.0f, 0.0f); }

// Any height above 0 would make a rectangle; 1 by 0.5 is just a start for the editor.
void FOVIndicatorsViewController::createRectangularFOVTouched() { addCustom(1.0f, 0.5f); }

// Works the other way round from createFromEquipmentTouched: a custom size is usable from the
// start, so the indicator joins the list first and the editor opens after that. It stays in the
// list even if the editor is closed without a change.
void FOVIndicatorsViewController::addCustom(float width, float height)
{
    auto indicator = app::FOVIndicator::create();
    indicator->makeCustomWithFOV(1);
    indicator->setCustomFOV(width);
    indicator->setCustomFOVHeight(height);
    indicator->setFovOn(false);
    // Ordered: the profile places it after the last indicator.
    indicator->setObject("sortOrder", 0);
    std::weak_ptr<bool> alive = alive_;
    // The callback holds the indicator itself, so it is still there for the editor when the answer
    // comes.
    profile().addFOVIndicator_withBlock(indicator, [this, alive, indicator](bool ok, const fnd::Error* error) {
        if (!alive.lock()) return;
        if (ok) {
            // Opening waits for the next turn of the event loop, so the list is reloaded before
            // the editor comes up. With the page as the timer's context, the call is dropped if
            // the page is deleted first.
            QTimer::singleShot(0, this, [this, indicator] { pushEditor(indicator); });
        } else if (error) {
            kit::Utility::showAlertWithTitle_message(Tr("Could Not Create FOV Indicator"), Q(error->message));
        }
        reloadTable();
    });
}

void FOVIndicatorsViewController::pushEditor(const app::FOVIndicator::Ptr& indicator)
{
    auto* editor = new FOVIndicatorEditViewController(chartModel(), profile());
    // The editor works on the same object as the list, so its edits show here at the next reload
    // without being passed back.
    editor->setFovIndicator(indicator);
    if (!pushPage(editor)) {
        editor->setAttribute(Qt::WA_DeleteOnClose);
        kit::DialogPlacement::makeSecondaryWindow(*editor, this);
        editor->show();
    }
}

void FOVIndicatorsViewController::fieldOnOffToggled(int section, int row, bool on)
{
    // Changes only the member; the settings get it when the page goes away.
    if (section == 0) {
        (row == 0 ? crosshairs_ : telrad_) = on;
        reloadTable();
        return;
    }
    auto indicator = indicatorAt(row);
    if (!indicator) return;
    if (indicator->validEquipmentCombination()) {
        indicator->setFovOn(on);
        // Saved without waiting for the answer. The new state is already in the indicator, so
        // applyFOVs and the reload below use it.
        indicator->persistForUserProfile_withBlock(profile(), nullptr);
    }
    // An invalid indicator's switch goes back off.
    if (app::Settings* settings = chartModel().settings()) settings->applyFOVs();
    reloadTable();
}

void FOVIndicatorsViewController::openIndicator(int row)
{
    if (auto indicator = indicatorAt(row)) pushEditor(indicator);
}

// While the list is edited a click opens nothing, so rows can be moved and deleted without leaving
// the page.
void FOVIndicatorsViewController::rowPicked(const ListRow& row)
{
    if (row.section == kIndicatorSection && !isEditing()) openIndicator(row.row);
}

void FOVIndicatorsViewController::controlPressed(const ListRow& row, SectionedRowDelegate::Control control)
{
    switch (control) {
    // The row holds the state it was drawn with, so a press asks for the opposite.
    case SectionedRowDelegate::kSwitch: fieldOnOffToggled(row.section, row.row, !row.switchOn); break;
    case SectionedRowDelegate::kMoveUp: {
        // Up from the first indicator is a move into section 0, which is refused.
        auto [section, to] = row.row == 0 ? targetForMove(row.section, row.row, 0, 1)
                                          : targetForMove(row.section, row.row, row.section, row.row - 1);
        // From row 3 the target is section 1, row 2, and the move is made. From row 0 the refused
        // target is row 0 itself, so nothing happens.
        if (section == row.section && to != row.row) moveIndicator(row.row, to);
        break;
    }
    // No test for the last row is needed here: with three indicators, moving row 2 down asks for
    // row 3, which moveIndicator refuses.
    case SectionedRowDelegate::kMoveDown: moveIndicator(row.row, row.row + 1); break;
    case SectionedRowDelegate::kDelete: deleteIndicator(row.row); break;
    }
}

// A refused move is answered with the starting place, so callers only have to compare the result
// with where they began.
std::pair<int, int> FOVIndicatorsViewController::targetForMove(int fromSection, int fromRow, int toSection, int toRow)
{
    if (fromSection != kIndicatorSection || toSection != fromSection) return {fromSection, fromRow};
    return {toSection, toRow};
}

bool FOVIndicatorsViewController::moveIndicator(int from, int to)
{
    // A reference to the profile's own list, which the move below reorders; a copy would leave the
    // profile unchanged.
    auto& list = app::records::FOVIndicators(profile());
    if (from < 0 || to < 0 || from >= int(list.size()) || to >= int(list.size()) || from == to) return false;
    auto indicator = indicatorAt(from);
    if (!indicator || !indicator->isDataAvailable()) return false;
    const bool moved = profile().moveOrderedObjectFromIndex_toIndex_inArray(from, to, &list);
    reloadTable();
    return moved;
}

void FOVIndicatorsViewController::deleteIndicator(int row)
{
    auto indicator = indicatorAt(row);
    // Also ignores a press on an indicator that is already deleted but still shown.
    if (!indicator || !indicator->isDataAvailable() || indicator->isDeleted()) return;
    std::weak_ptr<bool> alive = alive_;
    // The row stays until the profile answers. The list is then reloaded in either case, so after
    // a failure it shows what is really still there.
    profile().removeFOVIndicator_withBlock(indicator, [this, alive](bool ok, const fnd::Error* error) {
        if (!alive.lock()) return;
        if (!ok && error)
            kit::Utility::showAlertWithTitle_message(Tr("Could Not Delete %1").arg(Tr("FOV Indicator")),
                                                     Q(error->message));
        reloadTable();
    });
}

}  // namespace equipment
