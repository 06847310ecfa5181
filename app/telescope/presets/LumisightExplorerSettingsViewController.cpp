#include "LumisightExplorerSettingsViewController.h"

#include <KVLabel.h>
#include <KVTableView.h>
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
    setCheckNowButtonTitle(TrLumisightExplorerSettingsViewController("Save Preset"));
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
}

void LumisightExplorerSettingsViewController::viewWillAppear()
{
    PresetPage::viewWillAppear();
    const EquipmentSettings& preset = *equipmentSettings();
    deviceTitleLabel()->setText(TrLumisightExplorerSettingsViewController("Phone Dock"));
    setDeviceValues(QString::fromStdString(preset.titleString()),
                    QString::fromStdString(ScopeData::getMountName(preset.scopeMountType()).value_or("")));
}

void LumisightExplorerSettingsViewController::viewWillDisappear()
{
    storeModelName();
    PresetPage::viewWillDisappear();
}

void LumisightExplorerSettingsViewController::storeModelName()
{
    equipmentSettings()->setName(modelField_->text().trimmed().toStdString());
}

void LumisightExplorerSettingsViewController::saveClicked()
{
    storeModelName();
    savePresetAndReturnToList();
}

}  // namespace app
