// The wizard step of a preset for the telescope maker's Wi-Fi module: the module either makes its
// own network that this computer joins (Direct Connect) or joins the user's network (Access
// Point). The screen keeps that choice in the preset, checks off the main thread that the module
// answers (its UDP beacon, then a TCP connection to its AUX port), and in Direct Connect mode reads
// the module's Wi-Fi settings and opens their configuration screen. A second tap on the check
// button while a check runs cancels it.
#pragma once

#include "EquipmentSettingsEditViewController.h"

namespace kit {
class RadioButtonTableViewCell;
}

namespace app {

class ScopeGatewiseCommunicationViewController : public EquipmentSettingsEditViewController {
public:
    enum Section { kStatusSection = 0, kSettingsSection = 1 };

    explicit ScopeGatewiseCommunicationViewController(QWidget* parent = nullptr);

    kit::RadioButtonTableViewCell* useDirectConnectCell() const { return useDirectConnectCell_; }
    kit::RadioButtonTableViewCell* useAccessPointCell() const { return useAccessPointCell_; }
    kit::KVTableViewCell* configAccessPointCell() const { return configAccessPointCell_; }

    void viewWillAppear() override;
    void tableView_didSelectRowAtIndexPath(int section, int row) override;
    void useAccessPointChanged();
    void checkConnectionTapped();
    void checkDirectConnection();
    void checkAccessPointConnection() { checkConnectionInternalAsync(); }
    void checkConnectionInternalAsync();
    void startAPConfigure();
    void startAPConfigureInternal();
    void setupUIForAPConfigure();
    void setupUIForAPConfigureFinished();
    bool configuring() const { return configuring_; }
    void nextButtonTapped() override;

protected:
    void viewDidLoad() override;

private:
    void endCheck(const QString& text, bool alert);

    kit::RadioButtonTableViewCell* useDirectConnectCell_ = nullptr;
    kit::RadioButtonTableViewCell* useAccessPointCell_ = nullptr;
    kit::KVTableViewCell* configAccessPointCell_ = nullptr;
    bool checking_ = false;
    bool configuring_ = false;
};

}  // namespace app
