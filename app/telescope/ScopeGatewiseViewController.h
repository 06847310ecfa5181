// The "Scope Setup" screen of a Wi-Fi AUX mount, in place of the mount's hand control: the
// selected preset's options (tracking rate, alignment method, slew limits, cord wrap,
// hibernation, home position) and the user settings kept in the mount (lighting, anti-backlash,
// approach directions, guide rates, software RA limits, maximum slew rate, power and charging),
// with the mount's utilities (battery status, move to switches, home position, focus motor).
// Which rows show depends on the flags the mount reports.
//
// Preset options change the preset at once and are saved when the screen closes; the mount's
// settings are collected and written when it closes (lighting also when its slider is let go),
// and then the preset's options are applied to the mount. A smart telescope gets its slew limits.
#pragma once

#include "TelescopeSession.h"

#include <AuxMountConfig.h>
#include <AuxMountDriver.h>
#include <SettingsSubviewTableController.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QSlider;

namespace fnd {
class Timer;
}

namespace kit {
class KVSegmentedControl;
class KVTableViewCell;
class RadioButtonTableViewCell;
class SwitchedTableViewCell;
}  // namespace kit

namespace app {

class ScopeGatewiseViewController : public kit::SettingsSubviewTableController {
public:
    // Row tags of the rows that act when selected.
    enum Tag {
        kSetHomePosition = 120,
        kGotoHomePosition = 121,
        kMoveToSwitches = 122,
        kFocusMotor = 130,
        kPivorant = 110,
        kEquatorial = 111,
        kWedge = 112,
        kManual = 113,
        kLumisightAuto = 114,
        kLumisightManual = 115,
        kLumisightSinglePoint = 116,
        kTrackingSidereal = 100,  // 100-103: sidereal, solar, lunar, off
    };

    // Session and preset are borrowed; the preset is the selected telescope preset.
    ScopeGatewiseViewController(TelescopeSession& session, EquipmentSettings::Ptr preset, QWidget* parent = nullptr);
    ~ScopeGatewiseViewController() override;

    // Seams: saving the preset (default: the user profile's record save), the alert, and
    // opening the focuser screen.
    void setPresetSaver(std::function<void(const EquipmentSettings::Ptr&)> save) { save_ = std::move(save); }
    void setAlertHandler(std::function<void(const std::string&)> alert) { alert_ = std::move(alert); }
    void setFocuserOpener(std::function<void()> open) { openFocuser_ = std::move(open); }

    void buildSections();
    void tableView_didSelectRowAtIndexPath(int section, int row);
    void updateScopeStatus();
    // The closing step: saves the preset and writes the mount when something changed.
    void viewWillDisappear();

    // What the screen shows: the section titles and each section's row titles.
    const std::vector<std::string>& sectionTitles() const { return sectionTitles_; }
    std::vector<std::string> rowTitles(int section) const;
    kit::KVTableViewCell* rowWithTitle(const std::string& title) const;
    QSlider* sliderOf(kit::KVTableViewCell* row) const;
    bool needsSave() const { return needsSave_; }
    const sUserSettingsTg& userSettings() const { return userSettings_; }
    const sTelescopeConfigTg& telescopeConfig() const { return telescopeConfig_; }

    static std::string batteryStatusText(bool open, double volts, int level, int charger);

    // Night vision: the sliders' thumbs and tracks red, the switches recoloured.
    void applyTheme() override;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    struct Row {
        kit::KVTableViewCell* cell;
        std::string section;
        std::function<bool()> shown;
        int tag = 0;
    };
    kit::KVTableViewCell* makeSliderCell(const QString& title, float minimum, float maximum, float value);
    // The rows, made once the mount's configuration is known.
    void buildRows();
    void addRow(const std::string& section, kit::KVTableViewCell* cell, std::function<bool()> shown, int tag = 0);
    void addSliderRow(const std::string& section, const char* title, float minimum, float maximum, float value,
                      const char* format, std::function<void(float)> changed, std::function<bool()> shown,
                      bool lighting = false);
    kit::SwitchedTableViewCell* addSwitchRow(const std::string& section, const char* title, bool on,
                                             std::function<void(bool)> changed, std::function<bool()> shown,
                                             int tag = 0);
    void selectAlignment(int tag);
    void sliderFinished(bool lighting);
    bool telescopeOpen() const { return session_.scopeOpen(); }
    bool auxOpen() const;
    void alert(const std::string& message);

    TelescopeSession& session_;
    EquipmentSettings::Ptr scopeSettings_;
    std::function<void(const EquipmentSettings::Ptr&)> save_;
    std::function<void(const std::string&)> alert_;
    std::function<void()> openFocuser_;
    std::vector<Row> rows_;
    std::vector<std::string> sectionTitles_;
    std::vector<std::vector<kit::KVTableViewCell*>> sections_;
    std::map<int, kit::KVTableViewCell*> alignmentRows_;
    kit::KVTableViewCell* batteryCell_ = nullptr;
    kit::KVTableViewCell* raEastCell_ = nullptr;
    kit::KVTableViewCell* raWestCell_ = nullptr;
    kit::KVTableViewCell* fastRateCell_ = nullptr;
    kit::KVTableViewCell *minimumCell_ = nullptr, *maximumCell_ = nullptr;
    std::vector<kit::RadioButtonTableViewCell*> trackingRows_;
    kit::KVSegmentedControl *raAzmApproachSegControl_ = nullptr, *decAltApproachSegControl_ = nullptr,
                            *chargeModeSegControl_ = nullptr;
    sUserSettingsTg userSettings_{};
    sTelescopeConfigTg telescopeConfig_{};
    bool needsSave_ = false;
    std::shared_ptr<fnd::Timer> updateTimer_;
};

}  // namespace app
