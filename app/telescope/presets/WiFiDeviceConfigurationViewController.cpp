/*
 * Runs the wizard page where a network device is searched for or its address typed, and writes the
 * choice into the preset. The mode in connectionDiscovery_ (0 scan, 1 address and port, 2 URL)
 * decides which fields are active and which search checkConnectionTapped starts. A search copies
 * what it needs from the preset and gives the slow work to runCheck. The function that work
 * returns records the result in successfullyConnected_, and in devices_ where devices are listed,
 * before setupUIForSearchFinished picks the first device and redraws. refreshDeviceCell draws from
 * these fields, so it has to follow a change to them.
 */
#include "WiFiDeviceConfigurationViewController.h"

#include "ScopeOptionsViewController.h"
#include "TypedNumbers.h"

#include <AlpacaDriver.h>
#include <CDeviceConnection.h>
#include <ConnectedDevice.h>
#include <CTelescope.h>
#include <IndiDriver.h>
#include <KVLabel.h>
#include <KVTableView.h>
#include <KVTextField.h>
#include <NetworkDiscovery.h>
#include <RadioButtonTableViewCell.h>
#include <RunLoop.h>
#include <ScopeData.h>
#include <TelescopeResults.h>

#include <QCoreApplication>
#include <QLabel>
#include <QStandardItemModel>

#include <chrono>
#include <future>
#include <memory>

namespace app {

namespace {

// Texts are looked up in the EquipmentSettings context, not in one named after this class, so a
// text added here needs its translation under that context.
QString TrWiFiDeviceConfigurationViewController(const char* text)
{
    return QCoreApplication::translate("EquipmentSettings", text);
}

// The answer of work handed to the main run loop, waited for off it: the fallback when none comes
// within the bound (the loop has stopped, or dropped the work) so that no worker waits for ever.
template <typename T>
T Answer(std::future<T>& future, T fallback)
{
    // This bounds only the wait. Work already posted is not stopped after 40 seconds and may still
    // deliver an answer that nobody reads.
    constexpr auto kBound = std::chrono::seconds(40);
    // get throws future_error when the promise is destroyed without an answer, as when the loop
    // drops the posted work. That ends in the fallback too, just as a time-out does.
    try {
        if (future.wait_for(kBound) == std::future_status::ready) return future.get();
    } catch (const std::future_error&) {}
    return fallback;
}
constexpr const char* kAppNameWiFiDeviceConfigurationViewController = "Zenithara 7";

// The mount type of a server's telescope (an Alpaca server is asked; an INDI one always says 5).
int MountTypeOf(const CDeviceConfig& device)
{
    if (device.protocolId == EquipmentSettings::kIndi) return IndiDefaultMountType();
    // Asking an Alpaca server goes over the network, so the callers run this inside runCheck work
    // and only store the result in the function that work returns.
    CTelescope telescope;
    telescope.commLogFlags = 0;
    telescope.configure(device);
    int result = 0;
    const int type = AlpacaReadMountType(telescope, &result);
    // A failed read also gives 5, so the caller has a number to store but cannot tell a failure
    // from a server that reports 5.
    return result == ScopeSuccess ? type : 5;
}

}  // namespace

// Builds each row the page can need once, with Auto-Detect checked for the time being;
// viewWillAppear puts in the preset's own mode. The cells have to exist before reloadData adds
// them to the table.
WiFiDeviceConfigurationViewController::WiFiDeviceConfigurationViewController(EquipmentSettings::Ptr preset,
                                                                             PresetScreenHooks hooks, QWidget* parent)
    : PresetPage(std::move(preset), std::move(hooks), parent)
{
    setWantsNextButton(true);
    const bool server = kind() == kAlpaca || kind() == kIndi;
    headerLabel()->setText(server ? TrWiFiDeviceConfigurationViewController("Network Connection And Device Selection…")
                                  : TrWiFiDeviceConfigurationViewController("Set Network Connection Options…"));
    autoCell_ = kit::RadioButtonTableViewCell::cellWithText_checked(
        TrWiFiDeviceConfigurationViewController("Auto-Detect"), true);
    manualCell_ = kit::RadioButtonTableViewCell::cellWithText_checked(
        TrWiFiDeviceConfigurationViewController("Manual Configuration"), false);
    urlRadioCell_ = kit::RadioButtonTableViewCell::cellWithText_checked(
        TrWiFiDeviceConfigurationViewController("Manual URL"), false);
    ipCell_ = makeTFCell(TrWiFiDeviceConfigurationViewController("IP Address"), 120, &ipField_);
    portCell_ = makeTFCell(TrWiFiDeviceConfigurationViewController("Port Number"), 120, &portField_);
    urlCell_ = makeTFCell(TrWiFiDeviceConfigurationViewController("URL"), 180, &urlField_);
    // Input hints only steer an on-screen keyboard and reject nothing, so other characters can
    // still reach the field; IntegerValueOfText copes with them when the text is stored.
    portField_->setInputMethodHints(Qt::ImhDigitsOnly);
    urlField_->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    for (kit::KVTableViewCell* cell : {ipCell_, portCell_, urlCell_}) {
        cell->setIndentationLevel(1);
        cell->setIndentationWidth(30);
    }
    for (kit::KVTextField* field : {ipField_, portField_, urlField_}) {
        // With the page as context object, Qt drops the connection when the page is destroyed, so
        // the captured pointer is not used after that.
        QObject::connect(field, &QLineEdit::editingFinished, this, [this, field] { textFieldDidEndEditing(field); });
    }
    webPageCell_ = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Value1);
    webPageCell_->textLabel()->setText(kind() == kGlimmera
                                           ? TrWiFiDeviceConfigurationViewController("Glimmera Settings Web Page")
                                           : TrWiFiDeviceConfigurationViewController("Wirlo Settings Web Page"));
    webPageCell_->setAccessoryType(kit::KVTableViewCell::kDisclosureIndicator);
    // The full number of device rows is made here because the row handler, deviceCell and
    // refreshDeviceCell index deviceCells_ up to kMaxDevices without looking at its size.
    for (int i = 0; i < kMaxDevices; ++i) {
        deviceCells_.push_back(kit::RadioButtonTableViewCell::cellWithText_andStyle_checked(
            {}, kit::KVTableViewCell::CellStyle::Subtitle, false));
    }
    reloadData();
    // Rows are recognised by their cell, not their number, so this does not depend on the order
    // reloadData adds them in. A tap on the address, port or URL row matches nothing and has no
    // effect.
    tableView()->setRowSelectedHandler([this](int row) {
        kit::KVTableViewCell* cell = tableView()->cellAtRow(row);
        for (int i = 0; i < kMaxDevices; ++i) {
            if (cell == deviceCells_[i]) return selectDeviceRow(i);
        }
        if (cell == autoCell_) return selectModeRow(0);
        if (cell == manualCell_) return selectModeRow(1);
        if (cell == urlRadioCell_) return selectModeRow(2);
        if (cell == webPageCell_) settingsWebPageTapped();
    });
    // The button title has to be set first, as the descriptive text below quotes it through
    // checkNowButtonTitle.
    updateCheckConnectionButton();
    descriptiveTextLabel()->setText(
        TrWiFiDeviceConfigurationViewController("Tap \"%1\" to find devices.").arg(checkNowButtonTitle()));
    successfullyConnected_ = false;
}

// The tests run in this order and the first match wins. The kind is worked out from the preset on
// each call, not stored, so it follows a change of the preset.
WiFiDeviceConfigurationViewController::Kind WiFiDeviceConfigurationViewController::kind() const
{
    if (equipmentSettings()->isAlpacaSettings()) return kAlpaca;
    if (equipmentSettings()->isINDISettings()) return kIndi;
    if (equipmentSettings()->isWirloSettings()) return kWirlo;
    if (equipmentSettings()->isGlimmeraCameraSettings()) return kGlimmera;
    return kOther;
}

QString WiFiDeviceConfigurationViewController::deviceTitle() const
{
    QString name;
    switch (kind()) {
    case kAlpaca:
        name = QString::fromStdString(ScopeData::getScopeName(EquipmentSettings::kAlpaca).value_or(""));
        break;
    case kIndi: name = QString::fromStdString(ScopeData::getScopeName(EquipmentSettings::kIndi).value_or("")); break;
    case kWirlo: name = QStringLiteral("Wirlo"); break;
    case kGlimmera: name = QStringLiteral("Glimmera"); break;
    case kOther: break;
    }
    // The two-argument arg fills both places in one pass, so a device name that happens to contain
    // "%2" is not taken for a placeholder.
    return QStringLiteral("%1 %2").arg(name, TrWiFiDeviceConfigurationViewController("Connection"));
}

void WiFiDeviceConfigurationViewController::reloadData()
{
    // The rows are made once; what a kind does not list, and unused device rows, are hidden.
    addStatusRows();
    // The header row numbers are kept for setHeader and refreshDeviceCell. They stay right only
    // while rows are hidden and shown, not inserted or removed above them.
    devicesHeaderRow_ = tableView()->addSectionHeader({});
    for (auto* cell : deviceCells_) tableView()->addCell(cell);
    connectionHeaderRow_ = tableView()->addSectionHeader({});
    for (kit::KVTableViewCell* cell :
         {static_cast<kit::KVTableViewCell*>(autoCell_), static_cast<kit::KVTableViewCell*>(manualCell_),
          static_cast<kit::KVTableViewCell*>(urlRadioCell_), ipCell_, portCell_, urlCell_})
        tableView()->addCell(cell);
    webPageHeaderRow_ =
        tableView()->addSectionHeader(TrWiFiDeviceConfigurationViewController("Wirlo Adapter Settings"));
    tableView()->addCell(webPageCell_);
}

// An empty title hides the header row, so a caller passes the title or an empty string instead of
// handling visibility itself.
void WiFiDeviceConfigurationViewController::setHeader(int row, const QString& title)
{
    tableView()->setSectionHeaderTitle(row, title);
    tableView()->setRowHidden(row, title.isEmpty());
}

// Searches the table for the cell's row on each call, so no row numbers need to be kept for cells.
// A cell that is not in the table is ignored.
void WiFiDeviceConfigurationViewController::showRow(kit::KVTableViewCell* cell, bool shown)
{
    for (int row = 0; row < tableView()->rowCount(); ++row) {
        if (tableView()->cellAtRow(row) == cell) {
            tableView()->setRowHidden(row, !shown);
            return;
        }
    }
}

// A cell that was not added to the table counts as not shown. The answer is the row's own hidden
// flag, not whether the page is on screen.
bool WiFiDeviceConfigurationViewController::rowShown(kit::KVTableViewCell* cell) const
{
    for (int row = 0; row < tableView()->rowCount(); ++row) {
        if (tableView()->cellAtRow(row) == cell) return !tableView()->isRowHidden(row);
    }
    return false;
}

// Gives null for an index outside the prepared rows. A row within range is returned even while it
// is hidden because fewer devices were found.
kit::RadioButtonTableViewCell* WiFiDeviceConfigurationViewController::deviceCell(int index) const
{
    return index >= 0 && index < kMaxDevices ? deviceCells_[index] : nullptr;
}

// Redraws the status values, device rows and mode rows from the preset, devices_,
// connectionDiscovery_ and successfullyConnected_. It changes none of these, so it can be called
// repeatedly, including in the middle of a check.
void WiFiDeviceConfigurationViewController::refreshDeviceCell()
{
    deviceTitleLabel()->setText(deviceTitle());
    // Only mode 1 uses the stored address and port, so the other modes show a dash instead of
    // values that are not in effect.
    if (connectionDiscovery_ == 1) {
        ipAddressValue()->setText(QString::fromStdString(equipmentSettings()->deviceCommIPAddress()));
        portNumberValue()->setText(PortText(equipmentSettings()->deviceCommPortNum()));
    } else {
        ipAddressValue()->setText(QStringLiteral("-"));
        portNumberValue()->setText(QStringLiteral("-"));
    }
    scopeTypeValue()->setText(QString::fromStdString(equipmentSettings()->name().value_or("")));
    // An Alpaca mount type is read from the server during a check, so it is shown only after a
    // successful one. A Wirlo preset shows the stored type at once.
    const bool mount = kind() == kWirlo || (kind() == kAlpaca && successfullyConnected_);
    scopeMountLabel()->setVisible(mount);
    scopeMountValue()->setVisible(mount);
    scopeMountValue()->setText(
        mount ? QString::fromStdString(ScopeData::getMountName(equipmentSettings()->scopeMountType()).value_or(""))
              : QString());

    // Found devices, then the rows of the kind.
    const int found = static_cast<int>(std::min<size_t>(devices_.size(), kMaxDevices));
    // The preset keeps the chosen device by name, so the check mark is found by comparing display
    // names and not by remembering a row.
    const std::string chosen = equipmentSettings()->defaultNameString().value_or("");
    for (int i = 0; i < kMaxDevices; ++i) {
        // With 2 devices found, rows 0 and 1 are filled and the rest hidden. The test also keeps
        // devices_ from being indexed past its end. Devices beyond kMaxDevices stay in the list
        // without a row.
        const bool shown = i < found;
        showRow(deviceCells_[i], shown);
        if (!shown) continue;
        const CDeviceConfig& device = devices_[i];
        deviceCells_[i]->textLabel()->setText(QString::fromStdString(device.displayName()));
        deviceCells_[i]->setChecked(device.displayName() == chosen);
        QString detail;
        // The second line tells devices with similar names apart: the device number on an Alpaca
        // server, the host and serial number for Glimmera, and the unique id otherwise.
        if (kind() == kAlpaca)
            detail = QString::number(device.deviceNumber);
        else if (kind() == kGlimmera)
            detail = QStringLiteral("%1, sn# %2")
                         .arg(QString::fromStdString(device.host), QString::fromStdString(device.uniqueId));
        else
            detail = QString::fromStdString(device.uniqueId);
        // One device shows its name alone.
        deviceCells_[i]->detailTextLabel()->setText(found == 1 ? QString() : detail);
        deviceCells_[i]->detailTextLabel()->setVisible(found != 1);
    }
    setHeader(devicesHeaderRow_, found > 0 ? TrWiFiDeviceConfigurationViewController("Devices") : QString());
    setHeader(connectionHeaderRow_, found > 0 ? TrWiFiDeviceConfigurationViewController("Connection") : QString());
    const Kind k = kind();
    // INDI has no mode rows because its server is given by address, so only its address and port
    // rows are listed below.
    showRow(autoCell_, k == kAlpaca || k == kWirlo || k == kGlimmera);
    showRow(manualCell_, k == kAlpaca || k == kWirlo || k == kGlimmera);
    showRow(urlRadioCell_, false);
    showRow(ipCell_, k != kOther);
    showRow(portCell_, k == kAlpaca || k == kIndi || k == kWirlo);
    showRow(urlCell_, false);
    const bool webPage = k == kWirlo || k == kGlimmera;
    tableView()->setRowHidden(webPageHeaderRow_, !webPage);
    showRow(webPageCell_, webPage);
    autoCell_->setChecked(connectionDiscovery_ == 0);
    manualCell_->setChecked(connectionDiscovery_ == 1);
    urlRadioCell_->setChecked(connectionDiscovery_ == 2);
}

void WiFiDeviceConfigurationViewController::viewWillAppear()
{
    // The base class goes first so that the smaller picture set next is the one that stays.
    PresetPage::viewWillAppear();
    // This page's device picture is the smaller one.
    deviceIconImage()->setPixmap(QPixmap::fromImage(equipmentSettingsImageWithSize(48)));
    // Reads the mode from the preset and writes the same value back, but goes through the setter
    // because that also fills the fields, sets the button title and redraws the rows.
    setConnectionDiscovery(equipmentSettings()->deviceAutoDetectType());
    updateNextButton();
}

void WiFiDeviceConfigurationViewController::updateCheckConnectionButton()
{
    setCheckNowButtonTitle(
        connectionDiscovery_ == 0   ? TrWiFiDeviceConfigurationViewController("Scan Network For Devices")
        : connectionDiscovery_ == 2 ? TrWiFiDeviceConfigurationViewController("Check URL For Devices")
                                    : TrWiFiDeviceConfigurationViewController("Check IP and Port For Devices"));
}

// Switches the page and the preset to a mode. Fields of the other modes are emptied and disabled,
// yet their values stay in the preset, so going from 1 to 0 and back to 1 shows the same address
// and port again.
void WiFiDeviceConfigurationViewController::setConnectionDiscovery(int mode)
{
    // The mode is set before the fields are touched because textFieldDidEndEditing checks it. A
    // field that ends editing while it is being disabled or emptied below is then not stored for
    // the mode just left.
    connectionDiscovery_ = mode;
    equipmentSettings()->setDeviceAutoDetectType(mode);
    ipCell_->setEnabled(mode == 1);
    portCell_->setEnabled(mode == 1);
    ipField_->setEnabled(mode == 1);
    portField_->setEnabled(mode == 1);
    if (mode == 1) {
        ipField_->setText(QString::fromStdString(equipmentSettings()->deviceCommIPAddress()));
        portField_->setText(PortText(equipmentSettings()->deviceCommPortNum()));
    } else {
        ipField_->clear();
        portField_->clear();
    }
    urlCell_->setEnabled(mode == 2);
    urlField_->setEnabled(mode == 2);
    if (mode == 2)
        urlField_->setText(QString::fromStdString(equipmentSettings()->deviceCommURL()));
    else
        urlField_->clear();
    // This comes before the descriptive text, which quotes the new button title.
    updateCheckConnectionButton();
    const bool server = kind() == kAlpaca || kind() == kIndi;
    descriptiveTextLabel()->setText(
        QStringLiteral("%1 \"%2\" %3")
            .arg(TrWiFiDeviceConfigurationViewController("Tap"), checkNowButtonTitle(),
                 server ? TrWiFiDeviceConfigurationViewController("to query connection and select a device to control.")
                        : TrWiFiDeviceConfigurationViewController("to test current settings")));
    refreshDeviceCell();
}

void WiFiDeviceConfigurationViewController::updateNextButton()
{
    // The page can be asked for an update while it has no Next button, in which case there is
    // nothing to set.
    if (!toolbarNextButton()) return;
    const bool server = kind() == kAlpaca || kind() == kIndi;
    // Only a new Alpaca or INDI preset has to pass a check first, since a telescope must be picked
    // from the server. A new Wirlo preset, or an existing preset of any kind, can go on at once.
    toolbarNextButton()->setEnabled(!(creatingNewSettings() && server) || successfullyConnected_);
}

// Stores a field only when it belongs to the current mode, which lets callers pass all the fields
// without sorting them and keeps emptied fields from overwriting the preset.
void WiFiDeviceConfigurationViewController::textFieldDidEndEditing(kit::KVTextField* field)
{
    // Stored as typed; the check tells whether it works.
    if (connectionDiscovery_ == 2 && field == urlField_) {
        equipmentSettings()->setDeviceCommURL(field->text().toStdString());
    } else if (connectionDiscovery_ == 1) {
        if (field == ipField_) equipmentSettings()->setDeviceCommIPAddress(field->text().trimmed().toStdString());
        // A port kept as -15536 is shown as 50000 and stored here as 50000. LinkPortOf gives the
        // same port for both, so merely leaving the field does not change where a check connects.
        if (field == portField_) equipmentSettings()->setDeviceCommPortNum(IntegerValueOfText(field->text()));
    }
    refreshDeviceCell();
}

void WiFiDeviceConfigurationViewController::checkConnectionTapped()
{
    // A check that is still running owns the result fields, so a second tap is dropped and not
    // queued.
    if (checking()) return;
    // Typed text not yet committed by the field counts.
    for (kit::KVTextField* field : {ipField_, portField_, urlField_}) textFieldDidEndEditing(field);
    // Read before the search starts, so that it holds the previous outcome whatever the start
    // calls do to the field.
    const bool renameAfter = successfullyConnected_;
    if (connectionDiscovery_ == 1 || connectionDiscovery_ == 2)
        startManualDiscovery();
    else if (connectionDiscovery_ == 0)
        startAutoDiscovery();
    else
        return;
    // The outcome of the previous check decides (this one has not run yet).
    if (renameAfter) equipmentSettings()->setName(equipmentSettings()->titleString());
}

// Shows that a search is running. Taking the focus away can end an edit and store the text again,
// which changes nothing because checkConnectionTapped has already stored it.
void WiFiDeviceConfigurationViewController::setupUIForSearch()
{
    ipField_->clearFocus();
    portField_->clearFocus();
    urlField_->clearFocus();
    switch (kind()) {
    case kAlpaca:
        descriptiveTextLabel()->setText(TrWiFiDeviceConfigurationViewController("Searching for ASCOM Alpaca server…"));
        break;
    case kIndi:
        descriptiveTextLabel()->setText(TrWiFiDeviceConfigurationViewController("Searching for INDI server…"));
        break;
    case kWirlo:
        descriptiveTextLabel()->setText(TrWiFiDeviceConfigurationViewController("Searching for Wirlo…"));
        break;
    case kGlimmera:
        descriptiveTextLabel()->setText(TrWiFiDeviceConfigurationViewController("Searching for Glimmera…"));
        break;
    case kOther: break;
    }
    refreshDeviceCell();
}

// Shared end of the searches. The caller must have set successfullyConnected_ and devices_ first,
// because they decide whether a device is put into the preset and whether Next is enabled.
void WiFiDeviceConfigurationViewController::setupUIForSearchFinished()
{
    setChecking(false);
    // The first device is taken as the default, so the preset is complete even if the user taps no
    // row. A success without a list, as for an adapter, leaves the preset's connection alone.
    if (successfullyConnected_ && !devices_.empty()) selectDevice(devices_.front());
    refreshDeviceCell();
    updateNextButton();
}

// A cancelled check counts as failed even if an earlier one succeeded, so a new server preset
// loses its Next button until another check succeeds. Devices already listed are kept.
void WiFiDeviceConfigurationViewController::checkCancelled()
{
    successfullyConnected_ = false;
    descriptiveTextLabel()->setText(TrWiFiDeviceConfigurationViewController("Cancelled."));
    refreshDeviceCell();
    updateNextButton();
}

// Searches the network for devices of the preset's kind. Everything the work needs from the preset
// is copied first, so the work itself does not read the preset while the page may be changing it.
void WiFiDeviceConfigurationViewController::startAutoDiscovery()
{
    const Kind k = kind();
    const bool imager = equipmentSettings()->isImagerSettings();
    const std::string deviceName = equipmentSettings()->deviceNameAlpacaINDI();
    // The adapter looked for is the one of the preset on this page.
    const std::string adapterName = equipmentSettings()->scopeWirloName();
    // Emptied before setupUIForSearch, whose redraw then hides the rows of the previous search.
    if (k == kAlpaca || imager) devices_.clear();
    setChecking(true);
    setupUIForSearch();
    const int32_t protocol = equipmentSettings()->deviceProtocolType();
    runCheck([this, k, imager, deviceName, adapterName, protocol]() -> std::function<void()> {
        // This test comes before those on the kind, so an imager preset takes this way even if its
        // kind matches one of the branches further down.
        if (imager) {
            // The scan of a fresh preset of the camera's protocol, on the main run loop where
            // network devices work; this check waits for its list.
            auto answer = std::make_shared<std::promise<std::vector<CDeviceConfig>>>();
            // The promise is shared because it must outlive this wait: after a time-out the
            // handler can still set its value. It also makes the posted function copyable, which a
            // promise held by value would not be.
            std::future<std::vector<CDeviceConfig>> scanned = answer->get_future();
            fnd::RunLoop::main().post([protocol, answer] {
                ConnectedDevice::scanForMatchingDevicesWithDeviceProtocolType_andCompletionHandler(
                    protocol, [answer](std::vector<CDeviceConfig> found) { answer->set_value(std::move(found)); });
            });
            const std::vector<CDeviceConfig> found = Answer(scanned, std::vector<CDeviceConfig>{});
            // The list is captured by value, as the work's local variables are gone by the time
            // this function runs.
            return [this, deviceName, found] {
                successfullyConnected_ = !found.empty();
                devices_ = found;
                if (found.empty())
                    descriptiveTextLabel()->setText(
                        TrWiFiDeviceConfigurationViewController("No %1 devices were discovered.")
                            .arg(QString::fromStdString(deviceName)));
                else if (found.size() == 1)
                    descriptiveTextLabel()->setText(
                        TrWiFiDeviceConfigurationViewController("%1 device \"%2\" discovered.")
                            .arg(QString::fromStdString(deviceName), QString::fromStdString(found.front().uniqueId)));
                else
                    descriptiveTextLabel()->setText(TrWiFiDeviceConfigurationViewController("%1 %2 devices discovered.")
                                                        .arg(static_cast<int>(found.size()))
                                                        .arg(QString::fromStdString(deviceName)));
                setupUIForSearchFinished();
            };
        }
        if (k == kAlpaca) {
            std::vector<CDeviceConfig> found;
            const bool answered = DiscoverAlpacaDevices(found);
            // The mount type is read for the first device because setupUIForSearchFinished selects
            // that one. It is read here, not in the returned function, as it may wait for the
            // network.
            const int mount = !found.empty() ? MountTypeOf(found.front()) : 5;
            return [this, answered, found, mount] {
                devices_ = found;
                // A server that answers without listing a telescope is not a success. Keeping the
                // two apart lets the text say whether to look at the server's setup or to try a
                // manual connection.
                successfullyConnected_ = answered && !found.empty();
                if (successfullyConnected_) equipmentSettings()->setScopeMountType(mount);
                descriptiveTextLabel()->setText(
                    successfullyConnected_
                        ? TrWiFiDeviceConfigurationViewController(
                              "Found ASCOM Alpaca server. Choose a device below, then tap Next to continue…")
                    : answered ? TrWiFiDeviceConfigurationViewController(
                                     "Found ASCOM Alpaca server but no connected telescopes. Please check your server "
                                     "setup.")
                               : TrWiFiDeviceConfigurationViewController(
                                     "Could not auto-discover ASCOM Alpaca server. Try a manual connection."));
                setupUIForSearchFinished();
            };
        }
        if (k == kWirlo) {
            // The buffer starts zero-filled, so the text made from it is an empty string when no
            // address is written.
            char address[32] = {};
            const bool found = DiscoverWirloAddress(adapterName.c_str(), address, sizeof address);
            const std::string text(address);
            // The address found goes into the message only; this function does not store it in the
            // preset.
            return [this, found, text] {
                successfullyConnected_ = found;
                descriptiveTextLabel()->setText(
                    found ? TrWiFiDeviceConfigurationViewController("Wirlo device \"%1\" discovered.")
                                .arg(QString::fromStdString(text))
                          : TrWiFiDeviceConfigurationViewController(
                                "Could not auto-discover a Wirlo device. Try a manual connection."));
                setupUIForSearchFinished();
            };
        }
        // Nothing is searched for any other kind (an INDI server is given by address).
        return [this] { setupUIForSearchFinished(); };
    });
}

// Checks the address and port, or the URL, held in the preset. The copies are up to date because
// checkConnectionTapped has stored the field texts before calling this.
void WiFiDeviceConfigurationViewController::startManualDiscovery()
{
    const Kind k = kind();
    const bool imager = equipmentSettings()->isImagerSettings();
    const int mode = connectionDiscovery_;
    const std::string address = equipmentSettings()->deviceCommIPAddress();
    const int32_t port = equipmentSettings()->deviceCommPortNum();
    const std::string url = equipmentSettings()->deviceCommURL();
    const int32_t protocol = equipmentSettings()->deviceProtocolType();
    const EquipmentSettings::Ptr preset = equipmentSettings();
    // Server searches build a new list, so the old one goes before the redraw in setupUIForSearch.
    if (k == kAlpaca || k == kIndi) devices_.clear();
    setChecking(true);
    setupUIForSearch();
    runCheck([this, k, imager, mode, address, port, url, protocol, preset]() -> std::function<void()> {
        if (imager) {
            // A camera is validated by an HTTP request to the page's own preset, on the main run
            // loop where network devices work; this check waits for its answer (bounded by the
            // request's time-outs).
            auto answer = std::make_shared<std::promise<bool>>();
            std::future<bool> validated = answer->get_future();
            fnd::RunLoop::main().post([preset, answer] {
                ConnectedDevice::validateConnectionForEquipmentSettings_withCompletionHandler(
                    preset, [answer](const fnd::Error* error) { answer->set_value(error == nullptr); });
            });
            // No answer within the bound counts as a failed validation.
            const bool ok = Answer(validated, false);
            return [this, ok] {
                successfullyConnected_ = ok;
                descriptiveTextLabel()->setText(ok ? TrWiFiDeviceConfigurationViewController("Validated connection.")
                                                   : TrWiFiDeviceConfigurationViewController(
                                                         "%1 can't connect to Camera.  Make sure you've joined its "
                                                         "Wi-Fi network, and entered its IP address correctly.")
                                                         .arg(kAppNameWiFiDeviceConfigurationViewController));
                setupUIForSearchFinished();
            };
        }
        if (k == kAlpaca) {
            std::vector<CDeviceConfig> found;
            // Starting from this status makes a skipped attempt read as a failed connection. An
            // empty address, or a port of 70000 for which LinkPortOf gives nothing, ends in the
            // "Could not connect" text without touching the network.
            int status = ScopeNoConnection;
            const std::optional<uint16_t> linkPort = LinkPortOf(port);
            // In mode 2 the address and port do not matter. In mode 1 this condition guarantees
            // that linkPort holds a value, which the dereference below relies on.
            if (mode == 2 || (!address.empty() && linkPort)) {
                CDeviceConnection link;
                link.protocolId = EquipmentSettings::kAlpaca;
                if (mode == 1)
                    link.setHost(address, *linkPort);
                else
                    link.setURL(url.c_str());
                status = link.findAlpacaDevices("telescope", found, 1);
            }
            const int mount = !found.empty() ? MountTypeOf(found.front()) : 5;
            return [this, status, mode, found, mount] {
                devices_ = found;
                successfullyConnected_ = !found.empty();
                if (successfullyConnected_) equipmentSettings()->setScopeMountType(mount);
                QString text;
                // The status is tested before the list because a failed connection leaves the list
                // empty as well, and the user needs to know which of the two happened.
                if (status != ScopeSuccess)
                    text = mode == 1 ? TrWiFiDeviceConfigurationViewController(
                                           "Could not connect to ASCOM Alpaca server. Please check your IP address "
                                           "and port number.")
                                     : TrWiFiDeviceConfigurationViewController(
                                           "Could not connect to ASCOM Alpaca server. Please check your URL.");
                else if (found.empty())
                    text = TrWiFiDeviceConfigurationViewController(
                        "Connected to ASCOM Alpaca server but no telescopes are available. Please check your "
                        "server setup.");
                else
                    text = TrWiFiDeviceConfigurationViewController(
                        "Found ASCOM Alpaca server. Choose a device below, then tap Next to continue…");
                descriptiveTextLabel()->setText(text);
                setupUIForSearchFinished();
            };
        }
        if (k == kIndi) {
            std::vector<CDeviceConfig> found;
            int status = ScopeNoConnection;
            // Unlike Alpaca there is no URL way here: without both an address and a usable port no
            // link is made, and the status stays at ScopeNoConnection.
            if (const std::optional<uint16_t> linkPort = LinkPortOf(port); !address.empty() && linkPort) {
                CDeviceConnection link(EquipmentSettings::kIndi, address.c_str(), *linkPort);
                status = link.openLink(0, 'N', 8, 1);
                // Telescopes are asked for only on an open link; closeLink is called whether or
                // not opening worked.
                if (status == ScopeSuccess) link.findIndiTelescopes(found);
                link.closeLink();
            }
            return [this, status, found] {
                devices_ = found;
                successfullyConnected_ = !found.empty();
                QString text;
                // Three failures are told apart: no connection, a connection that could not be
                // used, and a working server without telescopes. The order matters, as the list is
                // empty in all three.
                if (status == ScopeNoConnection)
                    text = TrWiFiDeviceConfigurationViewController(
                        "Could not connect to INDI server. Please check your IP address and port number.");
                else if (status != ScopeSuccess)
                    text = TrWiFiDeviceConfigurationViewController(
                        "Connected to INDI server but could not communicate. Please check your server setup.");
                else if (found.empty())
                    text = TrWiFiDeviceConfigurationViewController(
                        "Connected to INDI server but no telescopes are available. Please check your server "
                        "setup.");
                else
                    text = TrWiFiDeviceConfigurationViewController(
                        "Found INDI server. Choose a device below, then tap Next to continue…");
                descriptiveTextLabel()->setText(text);
                setupUIForSearchFinished();
            };
        }
        // The adapter: a TCP connection to the address and port.
        int result = -1;
        if (!address.empty()) {
            result = ScopeNoConnection;
            if (const std::optional<uint16_t> linkPort = LinkPortOf(port)) {
                CDeviceConnection link(protocol, address.c_str(), *linkPort);
                result = link.testConnection();
            }
        }
        return [this, k, result] {
            successfullyConnected_ = result == ScopeSuccess;
            // Only the Wirlo outcome is put into words; for another kind that gets here the text
            // set before stays.
            if (k == kWirlo) {
                descriptiveTextLabel()->setText(
                    successfullyConnected_ ? TrWiFiDeviceConfigurationViewController("Successfully connected.")
                                           : TrWiFiDeviceConfigurationViewController(
                                                 "%1 can't connect to Wirlo.  Make sure you've joined its Wi-Fi "
                                                 "network, and entered its IP address correctly.")
                                                 .arg(kAppNameWiFiDeviceConfigurationViewController));
            }
            setupUIForSearchFinished();
        };
    });
}

// Makes a device the preset's connection. The title is taken after the device's data has been
// stored, so that the name can reflect the new device and not the one before.
void WiFiDeviceConfigurationViewController::selectDevice(const CDeviceConfig& device)
{
    equipmentSettings()->setWithCDeviceConfig(device);
    equipmentSettings()->setName(equipmentSettings()->titleString());
    if (equipmentSettings()->isINDISettings()) equipmentSettings()->setScopeMountType(IndiDefaultMountType());
    refreshDeviceCell();
}

void WiFiDeviceConfigurationViewController::selectDeviceRow(int index)
{
    // A tap during a check is ignored, since the running work may replace devices_. The range test
    // covers rows without a device.
    if (checking() || index < 0 || index >= static_cast<int>(devices_.size())) return;
    // A copy, so that the work below keeps its own device whatever happens to the list in the
    // meantime.
    const CDeviceConfig device = devices_[index];
    selectDevice(device);
    // Only an Alpaca server is asked for the mount type; for INDI selectDevice has already set the
    // default.
    if (!equipmentSettings()->isAlpacaSettings()) return;
    // The chosen server telescope's mount type is read off the main thread.
    setChecking(true);
    runCheck([this, device]() -> std::function<void()> {
        const int mount = MountTypeOf(device);
        // This ends the check itself and does not call setupUIForSearchFinished, which would
        // select the first device again: a tap on the third row would jump back to the first.
        return [this, mount] {
            equipmentSettings()->setScopeMountType(mount);
            setChecking(false);
            refreshDeviceCell();
        };
    });
}

// Takes the mode from a tapped row. The mode is fixed during a check, and the kinds without mode
// rows are turned away.
void WiFiDeviceConfigurationViewController::selectModeRow(int mode)
{
    if (checking()) return;
    const Kind k = kind();
    if (k != kAlpaca && k != kWirlo && k != kGlimmera) return;
    setConnectionDiscovery(mode);
}

void WiFiDeviceConfigurationViewController::settingsWebPageTapped()
{
    if (kind() != kWirlo || !hooks_.showWirloSettingsWebPage) return;
    // The field's text is passed beside the stored address because it may hold typing not yet
    // committed to the preset.
    hooks_.showWirloSettingsWebPage(connectionDiscovery_, equipmentSettings()->deviceCommIPAddress(),
                                    ipField_->text().toStdString(), this);
}

// Goes on to the options page with the same preset and hooks, so what was chosen here is what that
// page edits and saves. The step number goes up by one while the maximum is carried over.
void WiFiDeviceConfigurationViewController::nextButtonTapped()
{
    auto* next = new ScopeOptionsViewController(equipmentSettings(), hooks_);
    next->setCreatingNewSettings(creatingNewSettings());
    next->setWizardStepNumber(wizardStepNumber() + 1);
    next->setWizardStepNumberMax(wizardStepNumberMax());
    // The page was made without a parent, so when pushPage refuses it nothing else would delete
    // it.
    if (!pushPage(next)) delete next;
}

}  // namespace app
