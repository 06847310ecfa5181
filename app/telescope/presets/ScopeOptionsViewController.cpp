/*
 * Lets the user set a preset's name, time-out, readout rate, encoder steps and whether time and
 * location are sent. The constructor builds the cells once, reloadData() picks by protocol which
 * of them are listed, and viewWillAppear() fills them from the preset whenever the page is shown.
 * Edits go back to the preset when a field is finished, the encoder switch is flipped or a rate is
 * picked. Leaving the page stores the name and time-out once more, together with the time and
 * location choice.
 */
#include "ScopeOptionsViewController.h"

#include "DialogPlacement.h"
#include "TypedNumbers.h"

#include <KVButton.h>
#include <KVLabel.h>
#include <KVSwitch.h>
#include <KVTableView.h>
#include <KVTableViewCell.h>
#include <KVTextField.h>
#include <ScopeData.h>
#include <SwitchedTableViewCell.h>
#include <Utility.h>

#include <QCoreApplication>
#include <QGridLayout>

namespace app {

namespace {

QString TrScopeOptionsViewController(const char* text)
{
    return QCoreApplication::translate("EquipmentSettings", text);
}
QString NameScopeOptionsViewController(const std::optional<std::string>& text)
{
    return QString::fromStdString(text.value_or(""));
}

}  // namespace

ScopeOptionsViewController::ScopeOptionsViewController(EquipmentSettings::Ptr preset, PresetScreenHooks hooks,
                                                       QWidget* parent)
    : PresetPage(std::move(preset), std::move(hooks), parent)
{
    sendTimeLocationCell_ = kit::SwitchedTableViewCell::cellWithText_state(
        TrScopeOptionsViewController("Set Device Time & Location"), equipmentSettings()->scopeSendTimeAndLocation());
    nameCell_ = makeTFCell(TrScopeOptionsViewController("Preset Name"), 160, &nameField_);
    nameField_->setText(QString::fromStdString(equipmentSettings()->titleString()));
    timeoutCell_ = makeTFCell(TrScopeOptionsViewController("Timeout Seconds"), 120, &timeoutField_);
    timeoutField_->setText(QString::asprintf("%1.2f", equipmentSettings()->scopeTimeoutSecs()));
    readoutRateCell_ = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Value1);
    readoutRateCell_->textLabel()->setText(TrScopeOptionsViewController("Readout Rate"));
    readoutRateCell_->setAccessoryType(kit::KVTableViewCell::kDisclosureIndicator);

    encoderSettingsCell_ = makeFixedCell(190);
    auto* grid = new QGridLayout(encoderSettingsCell_->contentView());
    grid->setContentsMargins(16, 8, 16, 8);
    auto* steps = new kit::KVLabel(TrScopeOptionsViewController("Encoder Steps Per Revolution"),
                                   encoderSettingsCell_->contentView());
    auto* sense = new kit::KVLabel(TrScopeOptionsViewController("(+ Clockwise, - Counter-Clockwise)"),
                                   encoderSettingsCell_->contentView());
    auto* raLabel = new kit::KVLabel(TrScopeOptionsViewController("RA/Azm:"), encoderSettingsCell_->contentView());
    auto* decLabel = new kit::KVLabel(TrScopeOptionsViewController("Dec/Alt:"), encoderSettingsCell_->contentView());
    auto* automatic =
        new kit::KVLabel(TrScopeOptionsViewController("Get Automatically:"), encoderSettingsCell_->contentView());
    raField_ = new kit::KVTextField(encoderSettingsCell_->contentView());
    decField_ = new kit::KVTextField(encoderSettingsCell_->contentView());
    querySwitch_ = new kit::KVSwitch(encoderSettingsCell_->contentView());
    // The two texts span both columns; below them each caption has its field or switch to its
    // right.
    grid->addWidget(steps, 0, 0, 1, 2);
    grid->addWidget(sense, 1, 0, 1, 2);
    grid->addWidget(raLabel, 2, 0);
    grid->addWidget(raField_, 2, 1);
    grid->addWidget(decLabel, 3, 0);
    grid->addWidget(decField_, 3, 1);
    grid->addWidget(automatic, 4, 0);
    grid->addWidget(querySwitch_, 4, 1, Qt::AlignLeft);
    // Flipping the switch writes to the preset at once and locks or unlocks the two step fields.
    QObject::connect(querySwitch_, &QAbstractButton::toggled, this, [this] { queryEncodersToggled(); });

    // One handler serves all four fields, and each lambda carries its own field so that the
    // handler can tell them apart.
    for (kit::KVTextField* field : {nameField_, timeoutField_, raField_, decField_}) {
        QObject::connect(field, &QLineEdit::editingFinished, this, [this, field] { textFieldDidEndEditing(field); });
    }
    // reloadData() lists or puts aside each cell, so all of them have to exist by now.
    reloadData();
    tableView()->setRowSelectedHandler([this](int row) {
        // The cell is compared and not a row number, because the numbers shift when
        // addStatusRows() adds a title above the rows.
        if (tableView()->cellAtRow(row) == readoutRateCell_) showReadoutRates();
    });
}

bool ScopeOptionsViewController::isEncoder() const
{
    const int32_t protocol = equipmentSettings()->deviceProtocolType();
    // Besides kSiTech, protocols 50 to 59 count as encoders, both ends included: 50 and 59 do, 60
    // does not.
    return protocol == EquipmentSettings::kSiTech || (protocol >= 50 && protocol <= 59);
}

bool ScopeOptionsViewController::hasSendTimeLocationRow() const
{
    return equipmentSettings()->deviceProtocolType() != EquipmentSettings::kGlimmera;
}

void ScopeOptionsViewController::reloadData()
{
    addStatusRows();
    tableView()->addCell(nameCell_);
    tableView()->addCell(timeoutCell_);
    tableView()->addCell(readoutRateCell_);
    // A cell that is not listed becomes a child of the page, so it is deleted with the page, and
    // is hidden so that it does not appear on top of it. It must stay alive because
    // viewWillAppear() and viewWillDisappear() use it whether it is listed or not.
    if (hasSendTimeLocationRow())
        tableView()->addCell(sendTimeLocationCell_);
    else
        sendTimeLocationCell_->setParent(this), sendTimeLocationCell_->hide();
    // The encoder cell is kept in the same way, since its fields and switch are filled each time
    // the page appears.
    if (isEncoder())
        tableView()->addCell(encoderSettingsCell_);
    else
        encoderSettingsCell_->setParent(this), encoderSettingsCell_->hide();
}

QString ScopeOptionsViewController::readoutRateStr() const
{
    const _ReadoutRate* rates = ScopeData::getReadoutRates();
    for (int i = 0; i < ScopeData::numReadoutRates(); ++i) {
        // The match is exact. A rate in the preset that equals no table entry leaves the row's
        // detail text empty.
        if (rates[i].pollsPerSecond == equipmentSettings()->scopeReadoutRate())
            return QString::fromStdString(rates[i].label);
    }
    return {};
}

void ScopeOptionsViewController::viewWillAppear()
{
    PresetPage::viewWillAppear();
    const QString save = TrScopeOptionsViewController("Save Preset");
    // An imager has no scope type or mount to name, so the two values take its title and its
    // connection instead.
    if (equipmentSettings()->isImagerSettings()) {
        deviceTitleLabel()->setText(TrScopeOptionsViewController("Imager Options"));
        descriptiveTextLabel()->setText(
            TrScopeOptionsViewController("Set the camera or imager options below then tap %1.").arg(save));
        scopeTypeValue()->setText(QString::fromStdString(equipmentSettings()->titleString()));
        scopeMountValue()->setText(QString::fromStdString(equipmentSettings()->commDescriptionString()));
    } else {
        deviceTitleLabel()->setText(TrScopeOptionsViewController("Telescope Options"));
        descriptiveTextLabel()->setText(
            TrScopeOptionsViewController("Set the telescope options below then tap %1.").arg(save));
        scopeTypeValue()->setText(
            NameScopeOptionsViewController(ScopeData::getScopeName(equipmentSettings()->deviceProtocolType())));
        scopeMountValue()->setText(
            NameScopeOptionsViewController(ScopeData::getMountName(equipmentSettings()->scopeMountType())));
    }
    // The mount is shown only where the user chose it for a network device.
    const bool mount = equipmentSettings()->isWirloSettings() || equipmentSettings()->isAlpacaSettings();
    // This also hides and clears an imager's connection text set above, unless the preset is of
    // one of these two kinds.
    scopeMountLabel()->setVisible(mount);
    scopeMountValue()->setVisible(mount);
    if (!mount) scopeMountValue()->clear();

    readoutRateCell_->detailTextLabel()->setText(readoutRateStr());
    timeoutField_->setText(QString::asprintf("%0.1f", equipmentSettings()->scopeTimeoutSecs()));
    nameField_->setText(QString::fromStdString(equipmentSettings()->titleString()));
    setCheckNowButtonTitle(save);

    const int32_t protocol = equipmentSettings()->deviceProtocolType();
    if (protocol == EquipmentSettings::kTemma2 || protocol == EquipmentSettings::kSiTech) {
        // These drivers always send the date, time and place.
        kit::Utility::setCell_enabled(sendTimeLocationCell_, false);
        // The switch shows on whatever the preset says. The preset keeps its own value, because
        // viewWillDisappear() stores the switch only while the cell is enabled.
        sendTimeLocationCell_->setChecked(true);
    } else {
        // An empty hook counts as no. The switch then shows off and disabled, and the choice in
        // the preset is left as it was.
        const bool can = hooks_.canSetTimeAndLocation && hooks_.canSetTimeAndLocation(protocol);
        kit::Utility::setCell_enabled(sendTimeLocationCell_, can);
        sendTimeLocationCell_->setChecked(can && equipmentSettings()->scopeSendTimeAndLocation());
    }

    raField_->clearFocus();
    decField_->clearFocus();
    // Signals are held back so that showing the preset's value does not run
    // queryEncodersToggled(), which would write to the preset. The step fields are therefore
    // brought up to date by the direct call at the end.
    querySwitch_->blockSignals(true);
    querySwitch_->setOn(equipmentSettings()->scopeQueryEncoderTicks());
    querySwitch_->blockSignals(false);
    queryEncodersUpdateTextFields();
}

// Zero and negative values are not accepted as a time-out and are replaced by 3 seconds: 1.5 is
// stored as 1.5, while 0 and -2 are both stored as 3.0. The field keeps the typed text until the
// page appears again.
void ScopeOptionsViewController::storeTimeout()
{
    const double seconds = DoubleValueOfText(timeoutField_->text());
    equipmentSettings()->setScopeTimeoutSecs(seconds > 0 ? seconds : 3.0);
}

void ScopeOptionsViewController::viewWillDisappear()
{
    // The name and time-out are stored here too, since a field that still has the focus may not
    // have reported the end of its editing.
    equipmentSettings()->setName(nameField_->text().toStdString());
    storeTimeout();
    // A disabled switch shows what the protocol allows and not what the user chose, so it must not
    // overwrite the preset.
    if (sendTimeLocationCell_->enabled())
        equipmentSettings()->setScopeSendTimeAndLocation(sendTimeLocationCell_->checked());
    timeoutField_->clearFocus();
    nameField_->clearFocus();
    PresetPage::viewWillDisappear();
}

void ScopeOptionsViewController::textFieldDidEndEditing(kit::KVTextField* field)
{
    if (field == raField_) {
        // The count is stored before queryEncodersToggled() runs, because that call rewrites both
        // step fields from the preset and would otherwise bring back the old number.
        equipmentSettings()->setScopeRAEncoderTicksPerRev(IntegerValueOfText(field->text()));
        queryEncodersToggled();
    } else if (field == decField_) {
        equipmentSettings()->setScopeDecEncoderTicksPerRev(IntegerValueOfText(field->text()));
        queryEncodersToggled();
    } else if (field == timeoutField_) {
        storeTimeout();
        // The hook comes after the store, so a panel that reads the preset while it refreshes
        // finds the new value.
        if (hooks_.updateSettingsViewController) hooks_.updateSettingsViewController();
    } else if (field == nameField_) {
        equipmentSettings()->setName(field->text().toStdString());
        if (hooks_.updateSettingsViewController) hooks_.updateSettingsViewController();
    }
}

void ScopeOptionsViewController::queryEncodersToggled()
{
    // The switch is the source here and the preset follows; viewWillAppear() goes the other way.
    equipmentSettings()->setScopeQueryEncoderTicks(querySwitch_->isOn());
    queryEncodersUpdateTextFields();
}

void ScopeOptionsViewController::queryEncodersUpdateTextFields()
{
    // The sign is always written out, as it gives the direction of counting: 8192 shows as "+8192"
    // and -8192 as "-8192".
    raField_->setText(QString::asprintf("%+d", equipmentSettings()->scopeRAEncoderTicksPerRev()));
    decField_->setText(QString::asprintf("%+d", equipmentSettings()->scopeDecEncoderTicksPerRev()));
    // The switch is read and not the preset. Both callers have made the two agree before this
    // point.
    const bool query = querySwitch_->isOn();
    // A disabled field is drawn in the theme's dimmed text colour.
    raField_->setEnabled(!query);
    // Steps that are fetched automatically cannot be typed, so the fields are open only while the
    // switch is off.
    decField_->setEnabled(!query);
}

void ScopeOptionsViewController::showReadoutRates()
{
    auto* list = new kit::RadioButtonTableViewController;
    list->setWindowTitle(TrScopeOptionsViewController("Readout Rate"));
    QStringList items;
    // The first rate stays marked when none in the table equals the preset's.
    int checked = 0;
    const _ReadoutRate* rates = ScopeData::getReadoutRates();
    for (int i = 0; i < ScopeData::numReadoutRates(); ++i) {
        // Items are added in table order, so the picked row can later serve as an index into the
        // same table: row 2 is rates[2].
        items << QString::fromStdString(rates[i].label);
        if (rates[i].pollsPerSecond == equipmentSettings()->scopeReadoutRate()) checked = i;
    }
    list->setTableItems(items);
    list->setSelectedIndexPath(checked);
    // A pick comes back through itemPicked_fromTable(), which uses readoutRateVC_ to recognise the
    // list it came from.
    list->setRadioButtonTableDelegate(this);
    readoutRateVC_ = list;
    // Without a navigation stack to push to, the list opens as a window of its own.
    if (!pushPage(list)) kit::DialogPlacement::makeSecondaryWindow(*list, this);
}

void ScopeOptionsViewController::itemPicked_fromTable(int row, kit::KVTableView* table)
{
    // Only picks from the list opened last count; those from another table, or after that list is
    // gone, are ignored.
    if (!readoutRateVC_ || table != readoutRateVC_->tableView()) return;
    // The row is about to index the rates table, so it has to be within its bounds.
    if (row < 0 || row >= ScopeData::numReadoutRates()) return;
    equipmentSettings()->setScopeReadoutRate(ScopeData::getReadoutRates()[row].pollsPerSecond);
    // The text is looked up again from the preset, so the row shows what was stored.
    readoutRateCell_->detailTextLabel()->setText(readoutRateStr());
}

}  // namespace app
