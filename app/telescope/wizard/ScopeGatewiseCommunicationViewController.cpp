/*
 * Lets the user choose how the WiFi module is joined, checks that it can be reached, and reads its
 * settings for the page that edits them. Two flags steer the screen: checking_ during a connection
 * check and configuring_ during a read. A read cancels a running check, then locks the check
 * button and Back until it is over. Slow work with the module is handed to startConnectionCheck(),
 * whose second function receives the result and updates the screen. The direct check finishes in
 * endCheck(), the read in setupUIForAPConfigureFinished().
 */
#include "ScopeGatewiseCommunicationViewController.h"

#include "VexoLinkConfigViewController.h"

#include <CTelescope.h>
#include <DispatchQueue.h>
#include <KVButton.h>
#include <KVLabel.h>
#include <KVTableView.h>
#include <KVTableViewCell.h>
#include <RadioButtonTableViewCell.h>
#include <ScopeData.h>
#include <TelescopeResults.h>
#include <TelescopeSession.h>
#include <Utility.h>
#include <WiFiModule.h>

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

#include <memory>

namespace app {

namespace {

QString TrScopeGatewiseCommunicationViewController(const char* text)
{
    return QCoreApplication::translate("ScopeGatewiseCommunicationViewController", text);
}

void ShowActivity(bool show)
{
    // The hook is optional: without one no activity is shown and the check goes on as usual.
    if (const auto& showActivity = EquipmentWizardServices::shared().showActivity) showActivity(show);
}

}  // namespace

ScopeGatewiseCommunicationViewController::ScopeGatewiseCommunicationViewController(QWidget* parent)
    : EquipmentSettingsEditViewController(parent)
{
    setHelpFilename("Scope Presets.html");
}

void ScopeGatewiseCommunicationViewController::viewDidLoad()
{
    // Without a preset the page starts out as Direct Connect.
    const bool accessPoint = equipmentSettings() && equipmentSettings()->scopeVexoUseAccessPoint();
    useDirectConnectCell_ = kit::RadioButtonTableViewCell::cellWithText_checked(
        TrScopeGatewiseCommunicationViewController("Use Direct Connect"), !accessPoint);
    useAccessPointCell_ = kit::RadioButtonTableViewCell::cellWithText_checked(
        TrScopeGatewiseCommunicationViewController("Use Access Point"), accessPoint);
    configAccessPointCell_ = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Value1);
    configAccessPointCell_->textLabel()->setText(TrScopeGatewiseCommunicationViewController("Configure Access Point"));
    configAccessPointCell_->setAccessoryType(kit::KVTableViewCell::kDisclosureIndicator);
    // The module's settings are read in Direct Connect mode, so this row is enabled only for that
    // choice. useAccessPointChanged() keeps it in step afterwards.
    kit::Utility::setCell_enabled(configAccessPointCell_, !accessPoint);
    // Built from three texts translated separately. The middle one is the button's title, so a
    // change to that title has to be made here and below alike.
    descriptiveTextLabel()->setText(QString("%1 \"%2\" %3")
                                        .arg(TrScopeGatewiseCommunicationViewController("Tap"),
                                             TrScopeGatewiseCommunicationViewController("Check Connection Now"),
                                             TrScopeGatewiseCommunicationViewController("to test current settings")));
    setCheckNowButtonTitle(TrScopeGatewiseCommunicationViewController("Check Connection Now"));
    checkNowButton()->setText(checkNowButtonTitle());
    // The same button starts a check and, while one is running, cancels it.
    QObject::connect(checkNowButton(), &QAbstractButton::clicked, this, [this] { checkConnectionTapped(); });

    addRow(kStatusSection, 0, deviceStatusCell(), 128);
    styleAccentCell(deviceStatusCell(), gradientColor());
    addRow(kStatusSection, 1, checkNowCell(), 64);
    addHeader(kSettingsSection, TrScopeGatewiseCommunicationViewController("WiFi Module Settings"));
    addRow(kSettingsSection, 0, useDirectConnectCell_, kit::KVTableViewCell::kRowHeight);
    addRow(kSettingsSection, 1, useAccessPointCell_, kit::KVTableViewCell::kRowHeight);
    addRow(kSettingsSection, 2, configAccessPointCell_, kit::KVTableViewCell::kRowHeight);
}

void ScopeGatewiseCommunicationViewController::viewWillAppear()
{
    // The values are filled in at each appearance, so changes made to the preset on another page
    // show on return. A type or mount without a name gives an empty text.
    EquipmentSettingsEditViewController::viewWillAppear();
    showHeaderValues();
    if (const EquipmentSettings::Ptr& preset = equipmentSettings()) {
        scopeTypeValue()->setText(
            QString::fromStdString(ScopeData::getScopeName(preset->deviceProtocolType()).value_or("")));
        scopeMountValue()->setText(
            QString::fromStdString(ScopeData::getMountName(preset->scopeMountType()).value_or("")));
    }
    deviceTitleLabel()->setText(TrScopeGatewiseCommunicationViewController("Network Connection"));
    // A read still under way keeps its activity view when the page comes back on show.
    if (!configuring_) activityView()->hide();
}

void ScopeGatewiseCommunicationViewController::tableView_didSelectRowAtIndexPath(int section, int row)
{
    if (section != kSettingsSection || !equipmentSettings()) return;
    if (row == 0 || row == 1) {
        // Both cells are set from the tapped row, so exactly one stays checked. Tapping the row
        // already chosen goes through the same path and shows its instructions again.
        useDirectConnectCell_->setChecked(row == 0);
        useAccessPointCell_->setChecked(row == 1);
        useAccessPointChanged();
    } else if (row == 2 && !equipmentSettings()->scopeVexoUseAccessPoint() && !configuring_) {
        // A reachability check still running would hold the module: it gives way to the read.
        if (checking_) {
            cancelConnectionCheck();
            endCheck(QString(), false);
        }
        startAPConfigure();
    }
}

// Takes the choice from the radio cell, so the cells must be set before this is called. The preset
// is tested by the row handler and not again here. It is written before the user is told how to
// switch the module, since the app does not switch the module's mode itself.
void ScopeGatewiseCommunicationViewController::useAccessPointChanged()
{
    const bool accessPoint = useAccessPointCell_->checked();
    equipmentSettings()->setScopeVexoUseAccessPoint(accessPoint);
    const EquipmentWizardServices& services = EquipmentWizardServices::shared();
    if (accessPoint) {
        services.alert(TrScopeGatewiseCommunicationViewController("Access Point"),
                       TrScopeGatewiseCommunicationViewController(
                           "Switch your Corvanta WiFi module to Access Point mode to make it join your Wi-Fi network.  "
                           "Then join that network from your iPhone or iPad Wi-Fi Settings."));
    } else {
        services.alert(TrScopeGatewiseCommunicationViewController("Direct Connect"),
                       TrScopeGatewiseCommunicationViewController(
                           "Switch your Corvanta WiFi module to Direct Connect mode.  Then join the WiFi module's "
                           "network from your iPhone or iPad Wi-Fi Settings."));
    }
    kit::Utility::setCell_enabled(configAccessPointCell_, !accessPoint);
    if (services.updateSettingsViewController) services.updateSettingsViewController();
}

// --- Connection check ----------------------------------------------------------------------------------

void ScopeGatewiseCommunicationViewController::checkConnectionTapped()
{
    // A second tap cancels: the empty text clears the description and no alert is raised.
    if (checking_) {
        cancelConnectionCheck();
        endCheck(QString(), false);
        return;
    }
    // Set before either check starts, because the direct check ignores the network's name when
    // this flag is not set.
    checking_ = true;
    checkNowButton()->setText(TrScopeGatewiseCommunicationViewController("Checking Connection..."));
    ShowActivity(true);
    if (equipmentSettings()->scopeVexoUseAccessPoint()) {
        checkAccessPointConnection();
    } else {
        checkDirectConnection();
    }
}

// Works in two stages: it compares the name of the joined Wi-Fi network with the preset's prefix,
// and only on a match goes on to look for the module itself. That spares the user the wait for a
// beacon when the device is on the wrong network.
void ScopeGatewiseCommunicationViewController::checkDirectConnection()
{
    const std::string prefix = equipmentSettings()->deviceAdHocSSID().value_or("");
    // The name may arrive after the page is gone. The answer holds only this weak pointer and
    // tests it before touching the page.
    std::weak_ptr<bool> alive = lifetime();
    auto answer = [this, alive, prefix](std::optional<std::string> joined) {
        // Moves to the main queue, since widgets and checking_ belong to the main thread and the
        // query may answer from elsewhere.
        fnd::DispatchQueue::main().async([this, alive, prefix, joined] {
            // The lifetime test has to come first, as checking_ is a member of a page that may no
            // longer exist. An answer that finds no check under way is dropped.
            if (alive.expired() || !checking_) return;
            // rfind() from position 0 matches only at the start: with the prefix "Scope-", the
            // network "Scope-12" passes and "MyScope-12" does not. An empty prefix or an unknown
            // network name leads to the message below.
            if (!prefix.empty() && joined && joined->rfind(prefix, 0) == 0) {
                checkConnectionInternalAsync();
                return;
            }
            endCheck(TrScopeGatewiseCommunicationViewController(
                         "For a successful Direct Connect, you must already be on the device WiFi network, beginning "
                         "with \"%1\"")
                         .arg(QString::fromStdString(prefix)),
                     true);
        });
    };
    const EquipmentWizardServices& services = EquipmentWizardServices::shared();
    if (services.joinedNetworkQuery) {
        services.joinedNetworkQuery(answer);
    } else {
        // With no query set, the name is read on the spot and goes through the same answer, so
        // both ways share one set of tests.
        answer(kit::Utility::currentNetworkSSID());
    }
}

// Finds the module by its beacon, then tries a TCP connection to the address it gave. The first
// function captures nothing, so it uses no state of the page while it runs in the background; the
// second reports the outcome.
void ScopeGatewiseCommunicationViewController::checkConnectionInternalAsync()
{
    startConnectionCheck(
        [] {
            char address[64] = {};
            // A beacon that brings no address counts as a failure too. The zeroed buffer makes the
            // test of its first character valid in that case.
            if (!ProbeWiFiModuleBeacon(address, sizeof address, nullptr) || !address[0])
                return int(ScopeLinkNotConfigured);
            return testTCPConnectionToIPAddr_andPort(address, GetWiFiModuleSettings().auxPort,
                                                     EquipmentSettings::kCorvantaAux);
        },
        [this](int result) { endCheck(connectionResultText(result), result != ScopeSuccess); });
}

// Puts the page back to idle after a check and shows text, repeating it in an alert when asked. It
// is meant for a check that has begun, since ShowActivity(false) answers the ShowActivity(true) in
// checkConnectionTapped().
void ScopeGatewiseCommunicationViewController::endCheck(const QString& text, bool alert)
{
    checking_ = false;
    ShowActivity(false);
    descriptiveTextLabel()->setText(text);
    if (alert) EquipmentWizardServices::shared().alert(QString(), text);
    checkNowButton()->setText(checkNowButtonTitle());
}

// --- Reading the module's settings ---------------------------------------------------------------------

void ScopeGatewiseCommunicationViewController::startAPConfigure()
{
    // The screen is locked before the short delay, so configuring_ already turns away a second tap
    // while the read is waiting to start.
    setupUIForAPConfigure();
    std::weak_ptr<bool> alive = lifetime();
    // A moment for the locked screen and its text to be drawn first.
    fnd::DispatchQueue::main().after(0.1, [this, alive] {
        if (!alive.expired()) startAPConfigureInternal();
    });
}

// Takes away Back and the check button, so it must be followed by setupUIForAPConfigureFinished()
// whatever the outcome, or the user is left without either.
void ScopeGatewiseCommunicationViewController::setupUIForAPConfigure()
{
    configuring_ = true;
    setShowsBackButton(false);
    checkNowButton()->setEnabled(false);
    activityView()->show();
    descriptiveTextLabel()->setText(TrScopeGatewiseCommunicationViewController("Loading Access Configuration\u2026"));
}

void ScopeGatewiseCommunicationViewController::setupUIForAPConfigureFinished()
{
    configuring_ = false;
    setShowsBackButton(true);
    activityView()->hide();
    checkNowButton()->setEnabled(true);
    descriptiveTextLabel()->setText(QString());
}

void ScopeGatewiseCommunicationViewController::startAPConfigureInternal()
{
    const EquipmentWizardServices& services = EquipmentWizardServices::shared();
    CTelescope* telescope = services.applicationTelescope();
    // The module cannot be read while the telescope is connected. An existing session does the
    // disconnecting; the telescope is closed directly only when there is none.
    if (telescope && telescope->connected) {
        if (TelescopeSession* session = services.telescopeSession()) {
            session->disconnectScope();
        } else {
            telescope->close();
        }
    }
    // The exchange with the module takes seconds (a beacon wait, then one reply after another):
    // it runs off the main thread while the screen stays locked.
    auto config = std::make_shared<CorvantaWiFiModuleConfig>();
    // config is shared by both functions: the work fills it after this method has returned, and
    // the completion reads it once the result is there. telescope is a plain pointer and has to
    // stay valid until the work ends.
    startConnectionCheck([telescope, config] { return WiFiModuleReadConfig(telescope, *config); },
                         [this, config](int result) {
                             if (result != ScopeSuccess) {
                                 EquipmentWizardServices::shared().alert(
                                     TrScopeGatewiseCommunicationViewController("WiFi Module Error"),
                                     TrScopeGatewiseCommunicationViewController(
                                         "Unable to read configuration information from the Corvanta WiFi module.  "
                                         "Make sure it is in Direct Connect mode, that your iPhone or iPad is joined "
                                         "to its network, and that your telescope is not connected!"));
                                 // The page stays on show after a failure, so the tapped row loses
                                 // its highlight.
                                 tableView()->clearSelection();
                             } else {
                                 auto* next = new VexoLinkConfigViewController;
                                 // The next page receives the settings just read and the preset
                                 // before it is pushed.
                                 next->setCorvantaWiFiModuleConfig(*config);
                                 next->setEquipmentSettings(equipmentSettings());
                                 pushViewController(next);
                             }
                             // Reached after success and failure alike, so the page is unlocked
                             // again when the user comes back from the settings page.
                             setupUIForAPConfigureFinished();
                         });
}

// Goes on whether or not a check has succeeded; only the page maker and a preset are needed. The
// step number rises by one and the total stays, so step 3 of 4 opens step 4 of 4.
void ScopeGatewiseCommunicationViewController::nextButtonTapped()
{
    const EquipmentWizardServices& services = EquipmentWizardServices::shared();
    if (!services.scopeOptions || !equipmentSettings()) return;
    pushViewController(services.scopeOptions(equipmentSettings(), creatingNewSettings(), wizardStepNumber() + 1,
                                             wizardStepNumberMax()));
}

}  // namespace app
