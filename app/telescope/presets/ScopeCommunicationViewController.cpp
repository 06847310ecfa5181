#include "ScopeCommunicationViewController.h"

#include "ScopeOptionsViewController.h"
#include "TypedNumbers.h"

#include <CDeviceConnection.h>
#include <KVLabel.h>
#include <KVTableView.h>
#include <KVTextField.h>
#include <ScopeData.h>
#include <TelescopeResults.h>

#include <QCoreApplication>

namespace app {

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("EquipmentSettings", text); }
QString Name(const std::optional<std::string>& text) { return QString::fromStdString(text.value_or("")); }

}  // namespace

ScopeCommunicationViewController::ScopeCommunicationViewController(EquipmentSettings::Ptr preset,
                                                                   PresetScreenHooks hooks, QWidget* parent)
    : PresetPage(std::move(preset), std::move(hooks), parent)
{
    setWantsNextButton(true);
    ipAddressCell_ = makeTFCell(Tr("IP Address"), 120, &ipField_);
    ipField_->setText(QString::fromStdString(preset_->deviceCommIPAddress()));
    portNumCell_ = makeTFCell(Tr("Port Number"), 120, &portField_);
    portField_->setText(PortText(preset_->deviceCommPortNum()));
    portField_->setInputMethodHints(Qt::ImhDigitsOnly);
    for (kit::KVTextField* field : {ipField_, portField_}) {
        QObject::connect(field, &QLineEdit::editingFinished, this, [this, field] { textFieldDidEndEditing(field); });
    }
    setCheckNowButtonTitle(Tr("Check Connection Now"));
    descriptiveTextLabel()->setText(
        QStringLiteral("%1 \"%2\" %3").arg(Tr("Tap"), checkNowButtonTitle(), Tr("to test current settings")));
    reloadData();
}

bool ScopeCommunicationViewController::isNetwork() const
{
    if (isDirect() || isSynScanLink() || isCorvantaAux()) return false;
    return preset_->canBeNetwork();
}

void ScopeCommunicationViewController::reloadData()
{
    addStatusRows();
    settingsHeaderRow_ = tableView()->addSectionHeader(Tr("Communication Settings"));
    tableView()->addCell(ipAddressCell_);
    tableView()->addCell(portNumCell_);
    const bool shown = showsCommunicationSettings();
    for (int row = settingsHeaderRow_; row < tableView()->rowCount(); ++row) tableView()->setRowHidden(row, !shown);
}

void ScopeCommunicationViewController::viewWillAppear()
{
    PresetPage::viewWillAppear();
    const int32_t protocol = preset_->deviceProtocolType();
    setDeviceValues(Name(ScopeData::getScopeName(protocol)), Name(ScopeData::getMountName(preset_->scopeMountType())));
    if (isSynScanLink())
        deviceTitleLabel()->setText(Name(ScopeData::getScopeName(protocol)));
    else if (isDirect())
        deviceTitleLabel()->setText(Tr("Direct Connection"));
    else if (isNetwork())
        deviceTitleLabel()->setText(Tr("Network Connection"));
    else
        deviceTitleLabel()->setText(Tr("No Connection"));
    ipAddressValue()->setText(QString::fromStdString(preset_->deviceCommIPAddress()));
    portNumberValue()->setText(PortText(preset_->deviceCommPortNum()));
    activityView()->hide();
}

void ScopeCommunicationViewController::viewWillDisappear()
{
    textFieldDidEndEditing(ipField_);
    textFieldDidEndEditing(portField_);
    PresetPage::viewWillDisappear();
}

void ScopeCommunicationViewController::textFieldDidEndEditing(kit::KVTextField* field)
{
    // Stored as typed: the check tells whether it works.
    if (field == ipField_) preset_->setDeviceCommIPAddress(field->text().trimmed().toStdString());
    if (field == portField_) preset_->setDeviceCommPortNum(IntegerValueOfText(field->text()));
    ipAddressValue()->setText(QString::fromStdString(preset_->deviceCommIPAddress()));
    portNumberValue()->setText(PortText(preset_->deviceCommPortNum()));
}

void ScopeCommunicationViewController::checkConnectionTapped()
{
    if (checking()) return;
    textFieldDidEndEditing(ipField_);
    textFieldDidEndEditing(portField_);
    ipField_->clearFocus();
    portField_->clearFocus();
    descriptiveTextLabel()->setText(Tr("Checking network connection to scope…"));
    const bool network = preset_->canBeNetwork();
    const std::string address = preset_->deviceCommIPAddress();
    const int32_t port = preset_->deviceCommPortNum();
    const int32_t protocol = preset_->deviceProtocolType();
    runCheck([this, network, address, port, protocol]() -> std::function<void()> {
        int result = -1;
        if (network && !address.empty()) {
            // A port the link cannot take fails here rather than reaching another port.
            result = ScopeNoConnection;
            if (const std::optional<uint16_t> linkPort = LinkPortOf(port)) {
                CDeviceConnection link(protocol, address.c_str(), *linkPort);
                result = link.testConnection();
            }
        }
        return [this, result] {
            descriptiveTextLabel()->setText(
                result == ScopeSuccess ? Tr("Connection verified.")
                                       : QString::fromStdString(TelescopeSession::getErrorMessageForConnectionError(
                                             result, "", preset_.get())));
            setupUIForConnectionCheckFinished();
        };
    });
}

void ScopeCommunicationViewController::setupUIForConnectionCheckFinished()
{
    setChecking(false);
    activityView()->hide();
}

void ScopeCommunicationViewController::checkCancelled() { descriptiveTextLabel()->setText(Tr("Cancelled.")); }

void ScopeCommunicationViewController::nextButtonTapped()
{
    auto* next = new ScopeOptionsViewController(preset_, hooks_);
    next->setCreatingNewSettings(creatingNewSettings());
    next->setWizardStepNumber(wizardStepNumber() + 1);
    if (wizardStepNumberMax() != 0) next->setWizardStepNumberMax(wizardStepNumberMax());
    if (!pushPage(next)) delete next;
}

}  // namespace app
