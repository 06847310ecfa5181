// The wizard's page for a telescope reached over the network: the IP address (or host name) and
// TCP port of the mount or of its serial-to-network bridge, a check that a TCP connection can be
// made (on the background queue, bounded by the link's time-out, cancellable), and "Next…" to
// the options page. Values are stored in the preset as typed.
#pragma once

#include "PresetPage.h"

namespace app {

class ScopeCommunicationViewController : public PresetPage {
public:
    ScopeCommunicationViewController(EquipmentSettings::Ptr preset, PresetScreenHooks hooks, QWidget* parent = nullptr);

    // There is no direct (cable) connection on this page.
    bool isDirect() const { return false; }
    bool isSynScanLink() const { return equipmentSettings()->deviceProtocolType() == EquipmentSettings::kSynScanLink; }
    bool isCorvantaAux() const { return equipmentSettings()->deviceProtocolType() == EquipmentSettings::kCorvantaAux; }
    bool isNetwork() const;
    // Whether the address rows are listed.
    bool showsCommunicationSettings() const { return isNetwork() && !isSynScanLink() && !isDirect(); }

    void checkConnectionTapped();
    void nextButtonTapped() override;
    void textFieldDidEndEditing(kit::KVTextField* field);
    kit::KVTextField* ipAddressField() const { return ipField_; }
    kit::KVTextField* portNumField() const { return portField_; }

    void viewWillAppear() override;
    void viewWillDisappear() override;

protected:
    void checkNowTapped() override { checkConnectionTapped(); }
    void checkCancelled() override;
    void reloadData() override;

private:
    void setupUIForConnectionCheckFinished();

    kit::KVTableViewCell* ipAddressCell_;
    kit::KVTextField* ipField_;
    kit::KVTableViewCell* portNumCell_;
    kit::KVTextField* portField_;
    int settingsHeaderRow_ = -1;
};

}  // namespace app
