// The chart-display settings pages (stars, solar system, deep sky, constellations, horizon and
// sky, Milky Way) are one page made from a table of rows. Each row says its kind (a switch, a
// value that opens the slider panel, a choice), how it reads and writes the live chart, when a
// switch reaches the chart (at once or when the page goes away), when the row is enabled, and
// whether the settings root summarises it. The page holds no copy of the chart state: controls
// read the model's chart and follow it whenever the model announces a change of the layers or
// the view, whoever made it (a switch the user moved but has not yet written keeps its
// position); they write it when the user acts or the page goes away; the chart's state reaches
// the settings document when the settings close.
#pragma once

#include "ChartDocument.h"
#include "LiveAdjustPanel.h"
#include "SettingsSubviewController.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class CSkyChart;

namespace app {
class ChartModel;
}

namespace kit {
class KVTableViewCell;
class RadioButtonTableViewCell;
class SwitchedTableViewCell;
}  // namespace kit

namespace settings {

class ChartSettingsPage : public SettingsSubviewController {
public:
    enum class Kind { Switch, Value, Choice };
    enum class Write { AtOnce, OnLeave, Never };

    struct Slider {
        float minimum = 0, maximum = 1, value = 0;
        bool holdZoom = false;
    };

    struct Row {
        std::string id;
        Kind kind = Kind::Switch;
        const char* title = "";
        // A text shown as it is in place of the translated title (file names).
        QString text;
        int indent = 0;
        // Switch: the chart's state; choice: whether the row is the chosen one.
        std::function<bool(const CSkyChart&)> get;
        // Switch: writes the state; choice: chooses the row (the flag is true); through the model.
        std::function<void(app::ChartModel&, bool)> set;
        Write write = Write::OnLeave;
        // A switch acting at once that flips the chart's field and follows it (the switch never
        // copies its own position), and whose state is taken from the chart on every refresh.
        bool flips = false;
        // The settings root summarises what the row changes.
        bool summarised = false;
        // Acts only while the page's master switch is on (choices and value rows).
        bool needsMaster = true;
        // Enabled when this holds (always when unset).
        std::function<bool(const ChartSettingsPage&)> enabledWhen;
        // Value rows: the detail text, the slider (none: the row opens nothing) and its action,
        // which writes through the model and returns the panel's label.
        std::function<QString(const CSkyChart&)> detail;
        std::function<std::optional<Slider>(CSkyChart&, const ChartSettingsPage&)> slider;
        std::function<QString(app::ChartModel&, LiveAdjustPanel&, float)> changed;
    };
    struct Section {
        const char* title = "";
        std::vector<Row> rows;
    };

    // The rows read and write the model's chart.
    explicit ChartSettingsPage(app::ChartModel& model, QWidget* parent = nullptr);

    int numberOfSections() const { return static_cast<int>(sections_.size()); }
    int numberOfRowsInSection(int section) const;
    QString titleForHeaderInSection(int section) const;
    kit::KVTableViewCell* cellForRow(int section, int row) const;
    kit::KVTableViewCell* cell(const std::string& id) const;
    kit::SwitchedTableViewCell* switchCell(const std::string& id) const;
    kit::RadioButtonTableViewCell* choiceCell(const std::string& id) const;
    // The state of a switch row (false for other rows).
    bool checked(const std::string& id) const;
    bool enabled(const std::string& id) const;
    // A tap on a row.
    virtual void didSelectRow(int section, int row);
    void didSelect(const std::string& id);
    // The slider panel opened last (null before the first).
    LiveAdjustPanel* liveAdjustViewController() const { return panel_; }
    // Enables every row by its rule.
    void updateEnabledRows();
    // Sets the choice marks, the value rows' details and the switches from the model's chart
    // (a switch moved and not yet written keeps its position).
    void refreshRows();

protected:
    // Builds the rows; subclasses call it from their constructors with their table.
    void build(const char* helpFile, const char* masterSwitch, std::vector<Section> sections);
    // Makes the table's rows anew from sections_ (switches keep positions not yet written).
    void rebuildRows() { addCellsToTable(); }
    virtual void switchToggled(Row& row, kit::SwitchedTableViewCell* cell);
    void viewWillAppear() override;
    void viewWillDisappear() override;
    // Runs after the switches written on leaving reached the chart, before the frame request.
    virtual void pageWillLeave(CSkyChart& /*chart*/) {}
    void showEvent(QShowEvent* event) override;
    // The model's chart, which the rows write through its setters (null before the model is
    // attached to one).
    CSkyChart* liveChart() const;
    app::ChartModel& model() const { return model_; }

    std::vector<Section> sections_;

private:
    struct Place {
        int section, row;
    };
    std::optional<Place> find(const std::string& id) const;
    void addCellsToTable();
    kit::KVTableViewCell* makeCell(Row& row, const CSkyChart* chart);

    app::ChartModel& model_;
    std::vector<std::vector<kit::KVTableViewCell*>> cells_;
    std::map<std::string, bool> enabled_;
    std::string master_;
    LiveAdjustPanel* panel_ = nullptr;
    bool appeared_ = false;
    // The chart's state each switch showed when it was last read: a switch elsewhere is one the
    // user moved.
    std::map<std::string, bool> read_;
};

// A switch row of a flag of the chart's document.
ChartSettingsPage::Row SwitchRow(std::string id, const char* title, bool ChartDocument::*flag,
                                 ChartSettingsPage::Write write = ChartSettingsPage::Write::OnLeave, int indent = 0);

// A value row of a fraction of the chart's document shown as a percentage, adjusted with a slider
// from 0 to maximum whose panel reads labelFormat with the percentage.
ChartSettingsPage::Row FractionRow(std::string id, const char* title, float ChartDocument::*field,
                                   const char* labelFormat, float maximum = 1, bool holdZoom = false);

}  // namespace settings
