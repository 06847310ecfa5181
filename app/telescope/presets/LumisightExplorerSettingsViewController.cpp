/*
 * Edits the name of a phone dock preset and shows whether the dock can connect. The constructor
 * fills the field from the preset and lays out the rows, and storeModelName() carries the text
 * back when editing finishes, when the page goes away and before a save. The title, mount name and
 * connection row are refreshed on each appearance, so they follow changes made in between.
 */
#include "LumisightExplorerSettingsViewController.h"

#include <KVLabel.h>
#include <KVTableView.h>
#include <KVTableViewCell.h>
#include <KVTextField.h>
#include <ScopeData.h>

#include <QCoreApplication>

namespace app {

namespace {

QString TrLumisightExplorerSettingsViewController(const char* text)
{
    return QCoreApplication::translate("EquipmentSettings", text);
}

}  // namespace

LumisightExplorerSettingsViewController::LumisightExplorerSettingsViewController(EquipmentSettings::Ptr preset,
                                                                                 PresetScreenHooks hooks,
                                                                                 QWidget* parent)
    : PresetPage(std::move(preset), std::move(hooks), parent)
{
    setWindowTitle(TrLumisightExplorerSettingsViewController("Phone Dock"));
    modelCell_ = makeTFCell(TrLumisightExplorerSettingsViewController("Telescope Model"), 200, &modelField_);
    modelField_->setText(QString::fromStdString(equipmentSettings()->name().value_or("")));
    QObject::connect(modelField_, &QLineEdit::editingFinished, this, [this] { storeModelName(); });
    connectCell_ = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Subtitle);
    connectCell_->setObjectName("connectCell");
    connectCell_->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    connectCell_->textLabel()->setText(TrLumisightExplorerSettingsViewController("Connect"));
    connectCell_->detailTextLabel()->setWordWrap(true);
    setCheckNowButtonTitle(TrLumisightExplorerSettingsViewController("Save Preset"));
    // The button's title is inserted through %1, so the sentence and the button show the same
    // translated words.
    descriptiveTextLabel()->setText(
        TrLumisightExplorerSettingsViewController("Name the telescope in the dock, then tap %1.")
            .arg(TrLumisightExplorerSettingsViewController("Save Preset")));
    reloadData();
}

void LumisightExplorerSettingsViewController::reloadData()
{
    addStatusRows();
    addHeader(1, TrLumisightExplorerSettingsViewController("Dock Telescope"));
    addRow(1, 0, modelCell_, 44);
    addHeader(2, TrLumisightExplorerSettingsViewController("Connection"));
    addRow(2, 0, connectCell_, 64);
}

// An empty reason means the dock can connect, and an unset hook counts as empty. With a reason
// such as "No dock", the row is disabled and shows "No dock" as both tooltip and detail text.
void LumisightExplorerSettingsViewController::showConnectAvailability()
{
    const std::string reason = hooks_.phoneDockUnavailableReason ? hooks_.phoneDockUnavailableReason() : std::string();
    connectCell_->setEnabled(reason.empty());
    connectCell_->setToolTip(QString::fromStdString(reason));
    connectCell_->detailTextLabel()->setText(
        reason.empty() ? TrLumisightExplorerSettingsViewController(
                             "Available: with this preset selected, the telescope panel's Connect starts the dock.")
                       : QString::fromStdString(reason));
}

void LumisightExplorerSettingsViewController::viewWillAppear()
{
    PresetPage::viewWillAppear();
    const EquipmentSettings& preset = *equipmentSettings();
    deviceTitleLabel()->setText(TrLumisightExplorerSettingsViewController("Phone Dock"));
    // A mount type without a name gives an empty text here.
    setDeviceValues(QString::fromStdString(preset.titleString()),
                    QString::fromStdString(ScopeData::getMountName(preset.scopeMountType()).value_or("")));
    showConnectAvailability();
}

void LumisightExplorerSettingsViewController::viewWillDisappear()
{
    // Catches text that is still being typed, for which editingFinished may not have fired.
    storeModelName();
    PresetPage::viewWillDisappear();
}

void LumisightExplorerSettingsViewController::storeModelName()
{
    // Outer spaces are dropped: "  Dock 8 " is stored as "Dock 8", and a field of spaces alone
    // gives an empty name.
    equipmentSettings()->setName(modelField_->text().trimmed().toStdString());
}

void LumisightExplorerSettingsViewController::saveClicked()
{
    // The name must reach the preset before the save, or the saved preset could keep the earlier
    // one.
    storeModelName();
    savePresetAndReturnToList();
}

}  // namespace app
