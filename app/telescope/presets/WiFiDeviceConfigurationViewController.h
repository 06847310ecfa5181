// The wizard's page (and the edit page) of a preset whose device is reached over the local
// network and can be looked for there: an ASCOM Alpaca server, an INDI server, the Wirlo Wi-Fi
// adapter and the Glimmera camera. The user chooses automatic discovery or a manual address and
// port, runs a check, reads its outcome in the descriptive text, and picks one of the telescopes
// an Alpaca or INDI server offers; for the adapter, its own settings web page opens from here.
// Everything chosen is written into the preset at once; the options page names and saves it.
//
// Checks run on the background queue (the discovery and the device link bound them with their
// time-outs) and can be cancelled; the adapter searched for is the one of the preset on this
// page. Reading an Alpaca mount's type for a chosen device runs there too.
#pragma once

#include "PresetPage.h"

#include <CDeviceConfig.h>

#include <vector>

namespace kit {
class RadioButtonTableViewCell;
}

namespace app {

class WiFiDeviceConfigurationViewController : public PresetPage {
public:
    // The most devices listed at once.
    static constexpr int kMaxDevices = 16;

    WiFiDeviceConfigurationViewController(EquipmentSettings::Ptr preset, PresetScreenHooks hooks,
                                          QWidget* parent = nullptr);

    enum Kind { kOther, kAlpaca, kIndi, kWirlo, kGlimmera };
    Kind kind() const;

    int connectionDiscovery() const { return connectionDiscovery_; }
    void setConnectionDiscovery(int mode);
    bool successfullyConnected() const { return successfullyConnected_; }
    const std::vector<CDeviceConfig>& alpacaINDIDevices() const { return devices_; }
    void updateCheckConnectionButton();
    void updateNextButton();
    void checkConnectionTapped();
    void selectDevice(const CDeviceConfig& device);
    // Row actions: a found device, a mode row, the settings web page row.
    void selectDeviceRow(int index);
    void selectModeRow(int mode);
    void settingsWebPageTapped();
    void nextButtonTapped() override;
    // Stores what a field holds (the fields' end of editing).
    void textFieldDidEndEditing(kit::KVTextField* field);

    // The title of the device cell ("Alpaca Connection", ...).
    QString deviceTitle() const;
    kit::RadioButtonTableViewCell* autoDetectRadioCell() const { return autoCell_; }
    kit::RadioButtonTableViewCell* manualIPPortRadioCell() const { return manualCell_; }
    kit::RadioButtonTableViewCell* manualURLRadioCell() const { return urlRadioCell_; }
    kit::KVTableViewCell* manualIPAddressCell() const { return ipCell_; }
    kit::KVTableViewCell* manualPortNumberCell() const { return portCell_; }
    kit::KVTableViewCell* manualURLCell() const { return urlCell_; }
    kit::KVTableViewCell* settingsWebPageCell() const { return webPageCell_; }
    kit::KVTextField* ipField() const { return ipField_; }
    kit::KVTextField* portField() const { return portField_; }
    kit::KVTextField* urlField() const { return urlField_; }
    kit::RadioButtonTableViewCell* deviceCell(int index) const;
    // Whether a row is on show (rows of other kinds and unused device rows are hidden).
    bool rowShown(kit::KVTableViewCell* cell) const;

    void viewWillAppear() override;

protected:
    void checkNowTapped() override { checkConnectionTapped(); }
    void checkCancelled() override;
    void reloadData() override;

private:
    void setupUIForSearch();
    void setupUIForSearchFinished();
    void startAutoDiscovery();
    void startManualDiscovery();
    void showRow(kit::KVTableViewCell* cell, bool shown);
    void refreshDeviceCell();
    void setHeader(int row, const QString& title);

    bool successfullyConnected_ = false;
    std::vector<CDeviceConfig> devices_;
    int connectionDiscovery_ = 0;
    kit::RadioButtonTableViewCell* autoCell_;
    kit::RadioButtonTableViewCell* manualCell_;
    kit::RadioButtonTableViewCell* urlRadioCell_;
    kit::KVTableViewCell* ipCell_;
    kit::KVTextField* ipField_;
    kit::KVTableViewCell* portCell_;
    kit::KVTextField* portField_;
    kit::KVTableViewCell* urlCell_;
    kit::KVTextField* urlField_;
    kit::KVTableViewCell* webPageCell_;
    std::vector<kit::RadioButtonTableViewCell*> deviceCells_;
    int devicesHeaderRow_ = -1;
    int connectionHeaderRow_ = -1;
    int webPageHeaderRow_ = -1;
};

}  // namespace app
