/*
 * Runs a settings page from a table of Row descriptions, whose callables read and write the chart.
 * build stores the sections and makes a cell for each row; refreshRows brings the cells up to date
 * when the model signals a change, and updateEnabledRows greys rows out once the page has
 * appeared. User input comes back through switchToggled or didSelectRow, while switches marked
 * OnLeave wait for viewWillDisappear. The maps read_ and enabled_ are keyed by row id, so ids must
 * be unique within a page.
 */
#include "ChartSettingsPage.h"

#include "ChartModel.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "KVSwitch.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "RadioButtonTableViewCell.h"
#include "SettingsPages.h"
#include "SwitchedTableViewCell.h"
#include "Utility.h"

#include <QLabel>

namespace settings {

namespace {}  // namespace

// Describes a switch bound to one bool of the chart document. The member pointer is captured by
// value, so the reader and writer work on whichever chart or model they are given. Writes go
// through changeDocument rather than to the document directly.
ChartSettingsPage::Row SwitchRow(std::string id, const char* title, bool ChartDocument::*flag,
                                 ChartSettingsPage::Write write, int indent)
{
    ChartSettingsPage::Row row;
    row.id = std::move(id);
    row.title = title;
    row.indent = indent;
    row.write = write;
    row.get = [flag](const CSkyChart& chart) { return chart.document().*flag; };
    row.set = [flag](app::ChartModel& model, bool on) {
        model.changeDocument([&](ChartDocument& d) { d.*flag = on; });
    };
    return row;
}

// Describes a slider row for a fraction from 0 to maximum. The stored number stays a fraction and
// only its texts are percentages: 0.35 is handed to labelFormat as 35, so the format must take
// exactly one floating-point argument. It sets no get, so refreshRows updates only its detail
// text.
ChartSettingsPage::Row FractionRow(std::string id, const char* title, float ChartDocument::*field,
                                   const char* labelFormat, float maximum, bool holdZoom)
{
    ChartSettingsPage::Row row;
    row.id = std::move(id);
    row.kind = ChartSettingsPage::Kind::Value;
    row.title = title;
    row.detail = [field](const CSkyChart& chart) { return Percent(chart.document().*field); };
    // The starting value is read when the callable runs, so the panel opens at the document's
    // current value and not the one from when the row was described.
    row.slider = [field, maximum, holdZoom](CSkyChart& chart, const ChartSettingsPage&) {
        return std::optional<ChartSettingsPage::Slider>({0, maximum, chart.document().*field, holdZoom});
    };
    row.changed = [field, labelFormat](app::ChartModel& model, LiveAdjustPanel&, float value) {
        model.changeDocument([&](ChartDocument& d) { d.*field = value; });
        return FormatText(labelFormat, value * 100.0);
    };
    return row;
}

CSkyChart* ChartSettingsPage::liveChart() const { return ChartOf(model_); }

ChartSettingsPage::ChartSettingsPage(app::ChartModel& model, QWidget* parent)
    : SettingsSubviewController(parent), model_(model)
{
    // The rows follow the model: a change of the document, the style, the limits or the field
    // (the limits are shown for the field of the moment) made anywhere shows here.
    connect(&model_, &app::ChartModel::layersChanged, this, &ChartSettingsPage::refreshRows);
    connect(&model_, &app::ChartModel::viewChanged, this, &ChartSettingsPage::refreshRows);
    // The table reports one flat index that counts headers too, so it is walked back to a section
    // and row. With sections of 2 and 3 rows, the headers are 0 and 3 and the rows 1, 2, 4, 5 and
    // 6; index 5 therefore selects section 1, row 1. A header's index matches no row.
    tableView()->setRowSelectedHandler([this](int flat) {
        int counted = 0;
        for (int s = 0; s < numberOfSections(); ++s) {
            ++counted;  // the section's header
            for (int r = 0; r < numberOfRowsInSection(s); ++r, ++counted) {
                if (counted == flat) return didSelectRow(s, r);
            }
        }
    });
}

// The members are set before addCellsToTable because it builds the cells from sections_. A null
// masterSwitch becomes an empty id, which turns off the needsMaster test in didSelectRow.
void ChartSettingsPage::build(const char* helpFile, const char* masterSwitch, std::vector<Section> sections)
{
    setHelpFilename(helpFile);
    master_ = masterSwitch ? masterSwitch : "";
    sections_ = std::move(sections);
    addCellsToTable();
}

// An invalid section has 0 rows, and cellForRow and didSelectRow rely on that to reject a bad
// section before indexing with it.
int ChartSettingsPage::numberOfRowsInSection(int section) const
{
    return section >= 0 && section < numberOfSections() ? static_cast<int>(sections_[section].rows.size()) : 0;
}

QString ChartSettingsPage::titleForHeaderInSection(int section) const
{
    return section >= 0 && section < numberOfSections() ? L(sections_[section].title) : QString();
}

kit::KVTableViewCell* ChartSettingsPage::cellForRow(int section, int row) const
{
    // The row is also checked against the cells made so far, since during a rebuild a section can
    // have more rows than cells.
    return row >= 0 && row < numberOfRowsInSection(section) && row < static_cast<int>(cells_[section].size())
               ? cells_[section][row]
               : nullptr;
}

std::optional<ChartSettingsPage::Place> ChartSettingsPage::find(const std::string& id) const
{
    for (int s = 0; s < numberOfSections(); ++s) {
        for (int r = 0; r < numberOfRowsInSection(s); ++r) {
            if (sections_[s].rows[r].id == id) return Place{s, r};
        }
    }
    return std::nullopt;
}

kit::KVTableViewCell* ChartSettingsPage::cell(const std::string& id) const
{
    const auto place = find(id);
    return place ? cellForRow(place->section, place->row) : nullptr;
}

kit::SwitchedTableViewCell* ChartSettingsPage::switchCell(const std::string& id) const
{
    return dynamic_cast<kit::SwitchedTableViewCell*>(cell(id));
}

kit::RadioButtonTableViewCell* ChartSettingsPage::choiceCell(const std::string& id) const
{
    return dynamic_cast<kit::RadioButtonTableViewCell*>(cell(id));
}

// Reports the position the switch shows, which may not be written to the chart yet. An unknown id,
// or a row that is no switch, counts as off.
bool ChartSettingsPage::checked(const std::string& id) const
{
    const auto* row = switchCell(id);
    return row && row->checked();
}

// A row with no recorded state, because it has no enabledWhen or the page has not appeared yet,
// counts as enabled. An unknown id does not.
bool ChartSettingsPage::enabled(const std::string& id) const
{
    const auto state = enabled_.find(id);
    return cell(id) && (state == enabled_.end() || state->second);
}

kit::KVTableViewCell* ChartSettingsPage::makeCell(Row& row, const CSkyChart* chart)
{
    const QString title = row.text.isEmpty() ? L(row.title) : row.text;
    kit::KVTableViewCell* made = nullptr;
    switch (row.kind) {
    case Kind::Switch: {
        const bool on = chart && row.get && row.get(*chart);
        // Remembers what the chart said when the switch was made; refreshRows compares against it
        // to notice that the user moved the switch.
        read_[row.id] = on;
        auto* sw = kit::SwitchedTableViewCell::cellWithText_state(title, on);
        if (row.write == Write::AtOnce) {
            const std::string id = row.id;
            // clicked is emitted for the user's action but not for setChecked, so refreshing the
            // switch does not write to the chart. The row is looked up by id at each click because
            // a reference to it would dangle once build replaces sections_.
            connect(sw->onOffSwitch(), &QAbstractButton::clicked, this, [this, id, sw] {
                if (const auto place = find(id)) switchToggled(sections_[place->section].rows[place->row], sw);
            });
        }
        made = sw;
        break;
    }
    case Kind::Value:
        made = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Value1);
        made->textLabel()->setText(title);
        made->setAccessoryType(kit::KVTableViewCell::kDisclosureIndicator);
        break;
    case Kind::Choice:
        made = kit::RadioButtonTableViewCell::cellWithText_checked(title, chart && row.get && row.get(*chart));
        break;
    }
    made->setObjectName(QString::fromStdString(row.id));
    if (row.indent) made->setIndentationLevel(row.indent);
    made->colorize();
    return made;
}

void ChartSettingsPage::addCellsToTable()
{
    // Switch states moved but not yet written survive a rebuild of the table.
    std::map<std::string, bool> states;
    // The positions are collected before removeAllRows, while the old cells can still be read. The
    // object name serves as the key because makeCell sets it to the row's id.
    for (int s = 0; s < static_cast<int>(cells_.size()); ++s) {
        for (kit::KVTableViewCell* old : cells_[s]) {
            if (auto* sw = dynamic_cast<kit::SwitchedTableViewCell*>(old))
                states[old->objectName().toStdString()] = sw->checked();
        }
    }
    kit::KVTableView* table = tableView();
    table->removeAllRows();
    cells_.assign(sections_.size(), {});
    const CSkyChart* chart = model_.chart();
    for (size_t s = 0; s < sections_.size(); ++s) {
        table->addSectionHeader(L(sections_[s].title));
        for (Row& row : sections_[s].rows) {
            kit::KVTableViewCell* made = makeCell(row, chart);
            // A restored position that differs from the fresh read_ value counts as moved, so the
            // refreshRows call below leaves it alone. Rows with flips take the chart's state
            // instead.
            if (const auto kept = states.find(row.id); kept != states.end() && !row.flips) {
                if (auto* sw = dynamic_cast<kit::SwitchedTableViewCell*>(made)) sw->setChecked(kept->second);
            }
            cells_[s].push_back(made);
            table->addCell(made);
        }
    }
    refreshRows();
    // refreshRows returns early without a chart, so the enabled states are also set here.
    if (appeared_) updateEnabledRows();
}

void ChartSettingsPage::refreshRows()
{
    const CSkyChart* chart = model_.chart();
    if (!chart) return;
    for (int s = 0; s < numberOfSections(); ++s) {
        for (int r = 0; r < numberOfRowsInSection(s); ++r) {
            Row& row = sections_[s].rows[r];
            kit::KVTableViewCell* made = cellForRow(s, r);
            if (!made) continue;
            if (row.kind == Kind::Value && row.detail) made->detailTextLabel()->setText(row.detail(*chart));
            if (!row.get) continue;
            const bool on = row.get(*chart);
            if (auto* choice = dynamic_cast<kit::RadioButtonTableViewCell*>(made)) choice->setChecked(on);
            if (auto* sw = dynamic_cast<kit::SwitchedTableViewCell*>(made)) {
                // A switch that still shows what was read last takes the chart's state; one the
                // user moved keeps its position until it is written.
                bool& read = read_[row.id];
                // Say the chart and read are off and the user turns the switch on: on differs from
                // read, so the position is kept. Once the chart turns on as well, read becomes on,
                // the two agree, and the switch follows the chart again from the next refresh.
                if (row.flips || sw->checked() == read) {
                    // Blocks the switch's signals so that anything connected to it does not take
                    // this update for a change by the user.
                    const QSignalBlocker quiet(sw->onOffSwitch());
                    sw->setChecked(on);
                }
                read = on;
            }
        }
    }
    if (appeared_) updateEnabledRows();
}

void ChartSettingsPage::updateEnabledRows()
{
    for (int s = 0; s < numberOfSections(); ++s) {
        for (int r = 0; r < numberOfRowsInSection(s); ++r) {
            const Row& row = sections_[s].rows[r];
            if (!row.enabledWhen) continue;
            // The condition is given the page, so it can ask checked() and react to a master
            // switch whose position is not written yet. Rows are handled in order, so a condition
            // that asks enabled() about a later row gets that row's previous state.
            const bool on = row.enabledWhen(*this);
            enabled_[row.id] = on;
            kit::KVTableViewCell* made = cellForRow(s, r);
            kit::Utility::setCell_enabled(made, on);
        }
    }
}

void ChartSettingsPage::switchToggled(Row& row, kit::SwitchedTableViewCell* cell)
{
    CSkyChart* chart = liveChart();
    if (chart && row.set) {
        if (row.flips) {
            // A row with flips inverts the chart's own state and ignores where the click left the
            // switch; the switch is then set to match. Without a get the state counts as off, so
            // the row is set on.
            const bool now = !(row.get && row.get(*chart));
            row.set(model_, now);
            const QSignalBlocker quiet(cell->onOffSwitch());
            cell->setChecked(now);
        } else {
            row.set(model_, cell->checked());
        }
    }
    updateEnabledRows();
    if (row.summarised) UpdateSettingsViewController();
}

void ChartSettingsPage::didSelect(const std::string& id)
{
    if (const auto place = find(id)) didSelectRow(place->section, place->row);
}

void ChartSettingsPage::didSelectRow(int section, int row)
{
    if (row < 0 || row >= numberOfRowsInSection(section)) return;
    Row& chosen = sections_[section].rows[row];
    // The master switch is judged by its shown position, so rows that need it respond as soon as
    // it is moved, even if it is written only on leaving.
    if (chosen.needsMaster && !master_.empty() && !checked(master_)) return;
    CSkyChart* chart = liveChart();
    if (!chart) return;
    if (chosen.kind == Kind::Choice && chosen.set) {
        // A choice is only ever set to true here; the refresh then lets each row's get decide its
        // mark, which clears the one chosen before.
        chosen.set(model_, true);
        refreshRows();
        if (chosen.summarised) UpdateSettingsViewController();
    } else if (chosen.kind == Kind::Value && chosen.slider && chosen.changed) {
        if (!enabled(chosen.id)) return;
        // The slider callable can return no range for the current chart, and then no panel opens.
        const std::optional<Slider> range = chosen.slider(*chart, *this);
        if (!range) return;
        const bool summarised = chosen.summarised;
        // Copied out of the row, and the model is captured in place of this page, so the panel's
        // callback does not depend on sections_ or the page staying as they are. The model must
        // outlive the panel.
        auto changed = chosen.changed;
        auto* panel = new LiveAdjustPanel(
            model_, L(chosen.title), range->minimum, range->maximum, range->value,
            [changed, summarised, &model = model_](LiveAdjustPanel& panel, float value) {
                // The chart may have gone while the panel is open; the change is then dropped and
                // the label is empty.
                if (!model.chart()) return QString();
                QString label = changed(model, panel, value);
                model.requestFrame();
                if (summarised) UpdateSettingsViewController();
                return label;
            },
            range->holdZoom);
        panel_ = panel;
        if (!pushPage(panel)) {
            // Shown on its own when the page is on no navigation stack.
            panel->setAttribute(Qt::WA_DeleteOnClose);
            panel->show();
        }
    }
}

void ChartSettingsPage::showEvent(QShowEvent* event)
{
    SettingsSubviewController::showEvent(event);
    // Only the first showing sets the flag. Until then refreshRows and addCellsToTable leave the
    // enabled states alone.
    if (!appeared_) {
        appeared_ = true;
        // Once the page has appeared the master switches set the rows' enabled states.
        updateEnabledRows();
    }
}

void ChartSettingsPage::viewWillAppear() { refreshRows(); }

void ChartSettingsPage::viewWillDisappear()
{
    CSkyChart* chart = liveChart();
    if (!chart) return;
    for (int s = 0; s < numberOfSections(); ++s) {
        for (int r = 0; r < numberOfRowsInSection(s); ++r) {
            const Row& row = sections_[s].rows[r];
            auto* sw = dynamic_cast<kit::SwitchedTableViewCell*>(cellForRow(s, r));
            // Writes each OnLeave switch that has a set, whether it was moved or not; AtOnce rows
            // were written when clicked.
            if (sw && row.write == Write::OnLeave && row.set) row.set(model_, sw->checked());
        }
    }
    // Called after the switches are written, so a page's own leaving step finds their values in
    // place, and before the frame request, so that frame can include its changes.
    pageWillLeave(*chart);
    model_.requestFrame();
}

}  // namespace settings
