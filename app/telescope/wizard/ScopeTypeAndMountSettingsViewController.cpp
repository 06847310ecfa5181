/*
 * Lets the user choose a scope type and a mount type, and writes each choice straight into the
 * preset that the wizard's screens share. The table rows are built once from the mount type table
 * and the sorted scope list, so a row number doubles as an index into both. A tap changes the
 * preset, and then the labels, the step count and the check marks are all derived again from it.
 * Next fixes the preset's name and the fields that follow from the type, then uses the preset's
 * kind to decide which screen comes after.
 */
#include "ScopeTypeAndMountSettingsViewController.h"

#include "ScopeGatewiseCommunicationViewController.h"

#include <KVLabel.h>
#include <KVTableView.h>
#include <KVTableViewCell.h>
#include <RadioButtonTableViewCell.h>

#include <QCollator>
#include <QCoreApplication>

#include <algorithm>

namespace app {

namespace {

// Also used for mount type names that come from the data table at run time. A name without a
// translation comes back unchanged, so the row still shows readable text.
QString TrScopeTypeAndMountSettingsViewController(const char* text)
{
    return QCoreApplication::translate("ScopeTypeAndMountSettingsViewController", text);
}

// The mount type a new preset starts with until the user picks another.
constexpr int32_t kAltAzGoTo = 5;

}  // namespace

ScopeTypeAndMountSettingsViewController::ScopeTypeAndMountSettingsViewController(QWidget* parent)
    : EquipmentSettingsEditViewController(parent)
{
    setWantsNextButton(true);
}

void ScopeTypeAndMountSettingsViewController::viewDidLoad()
{
    headerLabel()->setText(TrScopeTypeAndMountSettingsViewController("Select Scope and Mount Type..."));
    const EquipmentSettings::Ptr& preset = equipmentSettings();
    deviceTitleLabel()->setText(preset && preset->isWirloSettings()
                                    ? TrScopeTypeAndMountSettingsViewController("Wirlo Connection")
                                    : TrScopeTypeAndMountSettingsViewController("Telescope and Mount"));
    descriptiveTextLabel()->setText(TrScopeTypeAndMountSettingsViewController(
        "Select a telescope and mount type below, then tap Next to continue."));
    // Must run before the scope rows are made below, because they are built from the list it
    // fills. For a new preset it also sets the first choices that refreshChecks() then shows.
    loadScopesAndMountsForConnectionType();

    addRow(-1, -1, headerView(), 60);
    addRow(kHeaderSection, 0, deviceStatusCell(), 128);
    styleAccentCell(deviceStatusCell(), gradientColor());
    addHeader(kMountSection, TrScopeTypeAndMountSettingsViewController("Mount Type"));
    // Row i shows entry i of the mount type table, and tableView_didSelectRowAtIndexPath() relies
    // on that when it turns a tapped row back into a mount type.
    for (int i = 0; i < ScopeData::numMountTypes(); ++i) {
        auto* cell = kit::RadioButtonTableViewCell::cellWithText_checked(
            TrScopeTypeAndMountSettingsViewController(ScopeData::getMountTypes()[i].name.c_str()), false);
        mountCells_.push_back(cell);
        addRow(kMountSection, i, cell, kit::KVTableViewCell::kRowHeight);
    }
    addHeader(kScopeSection, TrScopeTypeAndMountSettingsViewController("Scope Type"));
    for (size_t i = 0; i < scopeTypes_.size(); ++i) {
        auto* cell =
            kit::RadioButtonTableViewCell::cellWithText_checked(QString::fromStdString(scopeTypes_[i].name), false);
        scopeCells_.push_back(cell);
        addRow(kScopeSection, static_cast<int>(i), cell, kit::KVTableViewCell::kRowHeight);
    }
    // The cells are all created unchecked, so the preset's current choice has to be marked once
    // they exist.
    refreshChecks();
}

// Fills scopeTypes_ and, for a new preset only, chooses the starting types. Without a preset the
// list stays as it was. Calling this again while a new preset is being created puts the starting
// types back over whatever the user has picked.
void ScopeTypeAndMountSettingsViewController::loadScopesAndMountsForConnectionType()
{
    const EquipmentSettings::Ptr& preset = equipmentSettings();
    if (!preset) return;
    scopeTypes_ =
        preset->isACorvantaScope()
            ? ScopeData::getScopeTypesForManufacturerName("corvanta")
            : ScopeData::getScopeTypesForConnectionType(static_cast<uint32_t>(preset->deviceConnectionType()));
    // In the order of the user's language (its collation), so that "iOptron" stands among the
    // I's rather than after "Z".
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The stable sort keeps types whose names compare equal, such as two that differ only in case,
    // in the order ScopeData gave them.
    std::stable_sort(scopeTypes_.begin(), scopeTypes_.end(), [&collator](const _ScopeType& a, const _ScopeType& b) {
        return collator.compare(QString::fromStdString(a.name), QString::fromStdString(b.name)) < 0;
    });
    // Runs after the sort so that the starting type is the one in the top row. With "Zeta",
    // "alpha" and "Beta" a new preset starts as "alpha".
    if (creatingNewSettings() && !scopeTypes_.empty()) {
        preset->setDeviceProtocolType(scopeTypes_.front().identifier);
        preset->setScopeMountType(kAltAzGoTo);
    }
}

// Empty when there is no preset or when ScopeData knows no name for its protocol. Scope names are
// shown as stored, while mount names go through translation.
QString ScopeTypeAndMountSettingsViewController::selectedScopeName() const
{
    const auto name =
        equipmentSettings() ? ScopeData::getScopeName(equipmentSettings()->deviceProtocolType()) : std::nullopt;
    return name ? QString::fromStdString(*name) : QString();
}

QString ScopeTypeAndMountSettingsViewController::selectedMountName() const
{
    const auto name =
        equipmentSettings() ? ScopeData::getMountName(equipmentSettings()->scopeMountType()) : std::nullopt;
    return name ? TrScopeTypeAndMountSettingsViewController(name->c_str()) : QString();
}

// Reads the preset again whenever the screen appears, since updateConfiguration() or another
// screen may have changed it in the meantime.
void ScopeTypeAndMountSettingsViewController::viewWillAppear()
{
    EquipmentSettingsEditViewController::viewWillAppear();
    updateForSelectedScopeAndMount();
}

void ScopeTypeAndMountSettingsViewController::updateForSelectedScopeAndMount()
{
    const EquipmentSettings::Ptr& preset = equipmentSettings();
    if (!preset) return;
    showHeaderValues();
    scopeTypeValue()->setText(selectedScopeName());
    scopeMountValue()->setText(selectedMountName());
    // The step count follows the path showNextView() takes: a type that can use the network passes
    // through a communication screen and gets 4 steps, one that cannot goes straight to the
    // options and gets 3. A Wirlo preset keeps the count it came with.
    if (!preset->isWirloSettings()) {
        if (preset->deviceProtocolType() == EquipmentSettings::kSynScanLink) {
            setWizardStepNumberMax(3);
        } else {
            setWizardStepNumberMax(preset->canBeNetwork() ? 4 : 3);
        }
    }
    updateViewTitle();
    refreshChecks();
}

// Gives the cells their radio behaviour by comparing each one with the preset. If the preset's
// type is not in the list, no row is checked. Cell i belongs to entry i, so scopeTypes_ must keep
// its order and length once the cells exist.
void ScopeTypeAndMountSettingsViewController::refreshChecks()
{
    const EquipmentSettings::Ptr& preset = equipmentSettings();
    if (!preset) return;
    for (size_t i = 0; i < mountCells_.size(); ++i)
        mountCells_[i]->setChecked(ScopeData::getMountTypes()[i].mountType == preset->scopeMountType());
    for (size_t i = 0; i < scopeCells_.size(); ++i)
        scopeCells_[i]->setChecked(scopeTypes_[i].identifier == preset->deviceProtocolType());
}

void ScopeTypeAndMountSettingsViewController::tableView_didSelectRowAtIndexPath(int section, int row)
{
    const EquipmentSettings::Ptr& preset = equipmentSettings();
    if (!preset || row < 0) return;
    if (section == kMountSection && row < ScopeData::numMountTypes()) {
        preset->setScopeMountType(ScopeData::getMountTypes()[row].mountType);
    } else if (section == kScopeSection && row < static_cast<int>(scopeTypes_.size())) {
        preset->setDeviceProtocolType(scopeTypes_[row].identifier);
    } else {
        // Taps outside the two lists change nothing, so the refresh is skipped.
        return;
    }
    updateForSelectedScopeAndMount();
}

// Needs a preset, which showNextView() has checked before calling.
void ScopeTypeAndMountSettingsViewController::updateConfiguration()
{
    EquipmentSettings& preset = *equipmentSettings();
    preset.setName(preset.titleString());
    // The fixed presets of two scope types replace most fields; the user's mount choice stays.
    const int32_t mount = preset.scopeMountType();
    if (preset.deviceProtocolType() == 59) preset.initForReginatoEncoder();
    if (preset.deviceProtocolType() == EquipmentSettings::kZwoAm) preset.initForZWOAM5();
    preset.setScopeMountType(mount);
}

// Completes the preset, then picks the next screen by its kind. Alpaca and INDI presets are
// completed too but open nothing. The order of the tests matters: the Wirlo and Corvanta AUX cases
// come before the general network test, so they get their own screens even if canBeNetwork() is
// also true. Where the service for a screen is not set, the result is null.
QWidget* ScopeTypeAndMountSettingsViewController::showNextView()
{
    const EquipmentSettings::Ptr preset = equipmentSettings();
    if (!preset) return nullptr;
    updateConfiguration();
    if (preset->isAlpacaSettings() || preset->isINDISettings()) return nullptr;
    const EquipmentWizardServices& services = EquipmentWizardServices::shared();
    // The services take the number of the screen they open, so from step 2 they are given 3.
    const uint64_t step = wizardStepNumber() + 1;
    QWidget* next = nullptr;
    if (preset->isWirloSettings()) {
        if (services.wiFiDeviceConfiguration)
            next = services.wiFiDeviceConfiguration(preset, creatingNewSettings(), step, wizardStepNumberMax());
    } else if (preset->isCorvantaAuxSettings()) {
        auto* communication = new ScopeGatewiseCommunicationViewController;
        communication->setWantsNextButton(true);
        handOnTo(communication, wizardStepNumberMax());
        next = communication;
    } else if (preset->deviceProtocolType() != EquipmentSettings::kSynScanLink && preset->canBeNetwork()) {
        if (services.scopeCommunication)
            next = services.scopeCommunication(preset, creatingNewSettings(), step, wizardStepNumberMax());
    } else if (services.scopeOptions) {
        next = services.scopeOptions(preset, creatingNewSettings(), step, wizardStepNumberMax());
    }
    pushViewController(next);
    return next;
}

}  // namespace app
