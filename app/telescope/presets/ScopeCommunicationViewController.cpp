/*
 * Lets the user enter an address and a port and try them out with a TCP connection. The fields
 * write to the preset when editing ends, and again before a check and on leaving the page, so the
 * preset then matches the screen. A check works on copies of those values off the main thread, and
 * its result comes back to the main loop to be shown. The next page goes on with the same preset.
 */
#include "ScopeCommunicationViewController.h"

#include "ScopeOptionsViewController.h"
#include "TypedNumbers.h"

#include <KVLabel.h>
#include <KVTableView.h>
#include <KVTextField.h>
#include <ScopeData.h>
#include <TelescopeResults.h>

#include <QCoreApplication>
#include <QProgressBar>

namespace app {

namespace {

QString TrScopeCommunicationViewController(const char* text)
{
    return QCoreApplication::translate("EquipmentSettings", text);
}
// A name that is not there becomes an empty text.
QString NameScopeCommunicationViewController(const std::optional<std::string>& text)
{
    return QString::fromStdString(text.value_or(""));
}

}  // namespace

ScopeCommunicationViewController::ScopeCommunicationViewController(EquipmentSettings::Ptr preset,
                                                                   PresetScreenHooks hooks, QWidget* parent)
    : PresetPage(std::move(preset), std::move(hooks), parent)
{
    setWantsNextButton(true);
    ipAddressCell_ = makeTFCell(TrScopeCommunicationViewController("IP Address"), 120, &ipField_);
    ipField_->setText(QString::fromStdString(equipmentSettings()->deviceCommIPAddress()));
    portNumCell_ = makeTFCell(TrScopeCommunicationViewController("Port Number"), 120, &portField_);
    portField_->setText(PortText(equipmentSettings()->deviceCommPortNum()));
    // This only asks an on-screen keyboard for digits; it does not keep other characters out of
    // the field.
    portField_->setInputMethodHints(Qt::ImhDigitsOnly);
    for (kit::KVTextField* field : {ipField_, portField_}) {
        // The lambda carries its field, which is how the one handler knows whether to store an
        // address or a port.
        QObject::connect(field, &QLineEdit::editingFinished, this, [this, field] { textFieldDidEndEditing(field); });
    }
    setCheckNowButtonTitle(TrScopeCommunicationViewController("Check Connection Now"));
    descriptiveTextLabel()->setText(QStringLiteral("%1 \"%2\" %3")
                                        .arg(TrScopeCommunicationViewController("Tap"), checkNowButtonTitle(),
                                             TrScopeCommunicationViewController("to test current settings")));
    // Both cells have to exist before this call. Called from a constructor, it runs this class's
    // reloadData(), even for an object of a derived class.
    reloadData();
}

// The special protocols are ruled out before the preset is asked, so canBeNetwork() has no say for
// them.
bool ScopeCommunicationViewController::isNetwork() const
{
    if (isDirect() || isSynScanLink() || isCorvantaAux()) return false;
    return equipmentSettings()->canBeNetwork();
}

void ScopeCommunicationViewController::reloadData()
{
    addStatusRows();
    settingsHeaderRow_ = tableView()->addSectionHeader(TrScopeCommunicationViewController("Communication Settings"));
    tableView()->addCell(ipAddressCell_);
    tableView()->addCell(portNumCell_);
    const bool shown = showsCommunicationSettings();
    // Hides everything from the section header to the end of the table, so the header and the two
    // address rows must stay the last ones added. With the header at row 3, rows 3, 4 and 5 are
    // hidden. The cells remain in the table either way.
    for (int row = settingsHeaderRow_; row < tableView()->rowCount(); ++row) tableView()->setRowHidden(row, !shown);
}

void ScopeCommunicationViewController::viewWillAppear()
{
    PresetPage::viewWillAppear();
    const int32_t protocol = equipmentSettings()->deviceProtocolType();
    setDeviceValues(
        NameScopeCommunicationViewController(ScopeData::getScopeName(protocol)),
        NameScopeCommunicationViewController(ScopeData::getMountName(equipmentSettings()->scopeMountType())));
    // isNetwork() is false for kSynScanLink, so that protocol has to be asked for first. Further
    // down it would end up as "No Connection", as kCorvantaAux does.
    if (isSynScanLink())
        deviceTitleLabel()->setText(NameScopeCommunicationViewController(ScopeData::getScopeName(protocol)));
    else if (isDirect())
        deviceTitleLabel()->setText(TrScopeCommunicationViewController("Direct Connection"));
    else if (isNetwork())
        deviceTitleLabel()->setText(TrScopeCommunicationViewController("Network Connection"));
    else
        deviceTitleLabel()->setText(TrScopeCommunicationViewController("No Connection"));
    ipAddressValue()->setText(QString::fromStdString(equipmentSettings()->deviceCommIPAddress()));
    portNumberValue()->setText(PortText(equipmentSettings()->deviceCommPortNum()));
    activityView()->hide();
}

void ScopeCommunicationViewController::viewWillDisappear()
{
    // A field that is still being edited has not reported its end yet, so both are stored by hand
    // before the page goes.
    textFieldDidEndEditing(ipField_);
    textFieldDidEndEditing(portField_);
    PresetPage::viewWillDisappear();
}

void ScopeCommunicationViewController::textFieldDidEndEditing(kit::KVTextField* field)
{
    // Stored as typed: the check tells whether it works.
    if (field == ipField_) equipmentSettings()->setDeviceCommIPAddress(field->text().trimmed().toStdString());
    if (field == portField_) equipmentSettings()->setDeviceCommPortNum(IntegerValueOfText(field->text()));
    ipAddressValue()->setText(QString::fromStdString(equipmentSettings()->deviceCommIPAddress()));
    portNumberValue()->setText(PortText(equipmentSettings()->deviceCommPortNum()));
}

void ScopeCommunicationViewController::checkConnectionTapped()
{
    if (checking()) return;
    // The typed values must reach the preset before they are read from it below.
    textFieldDidEndEditing(ipField_);
    textFieldDidEndEditing(portField_);
    ipField_->clearFocus();
    portField_->clearFocus();
    descriptiveTextLabel()->setText(TrScopeCommunicationViewController("Checking network connection to scope…"));
    // The work runs off the main thread, so it gets copies and does not read the preset, which
    // this page may change in the meantime.
    const bool network = equipmentSettings()->canBeNetwork();
    const std::string address = equipmentSettings()->deviceCommIPAddress();
    const int32_t port = equipmentSettings()->deviceCommPortNum();
    const int32_t protocol = equipmentSettings()->deviceProtocolType();
    // The outer function only makes the connection test. Everything that touches widgets is in the
    // function it returns, which runs on the main loop.
    runCheck([this, network, address, port, protocol]() -> std::function<void()> {
        // A preset that cannot be networked gets its result without a connection attempt.
        const int result =
            network ? testTCPConnectionToIPAddr_andPort(address, port, protocol) : ScopeLinkNotConfigured;
        return [this, result] {
            descriptiveTextLabel()->setText(connectionResultText(result));
            setupUIForConnectionCheckFinished();
        };
    });
}

void ScopeCommunicationViewController::setupUIForConnectionCheckFinished()
{
    // runCheck() does not end the busy state after a finished check, so it has to happen here.
    setChecking(false);
    activityView()->hide();
}

void ScopeCommunicationViewController::checkCancelled()
{
    descriptiveTextLabel()->setText(TrScopeCommunicationViewController("Cancelled."));
}

void ScopeCommunicationViewController::nextButtonTapped()
{
    auto* next = new ScopeOptionsViewController(equipmentSettings(), hooks_);
    next->setCreatingNewSettings(creatingNewSettings());
    next->setWizardStepNumber(wizardStepNumber() + 1);
    // A maximum of 0 is not passed on; the next page then keeps its own.
    if (wizardStepNumberMax() != 0) next->setWizardStepNumberMax(wizardStepNumberMax());
    // A page that was not pushed has no other owner, so it is deleted here.
    if (!pushPage(next)) delete next;
}

}  // namespace app
