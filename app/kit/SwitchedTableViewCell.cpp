#include "SwitchedTableViewCell.h"

#include "AppTheme.h"
#include "KVSwitch.h"

#include <QLabel>

namespace kit {

SwitchedTableViewCell::SwitchedTableViewCell(CellStyle style, QWidget* parent) : KVTableViewCell(style, parent) {}

SwitchedTableViewCell* SwitchedTableViewCell::cellWithText_defaultsKey(const QString& text, const std::string& key,
                                                                       fnd::UserDefaults& defaults)
{
    auto* cell = cellWithText_state(text, DefaultsKeyBinding::storedState(defaults, key));
    // Bound only now, so that showing the stored state writes nothing.
    cell->binding_.bind(defaults, key);
    return cell;
}

SwitchedTableViewCell* SwitchedTableViewCell::cellWithText_state(const QString& text, bool state)
{
    return cellWithText_state_style(text, state, CellStyle::Value1);
}

SwitchedTableViewCell* SwitchedTableViewCell::cellWithText_state_style(const QString& text, bool state, CellStyle style)
{
    auto* cell = new SwitchedTableViewCell(style);
    cell->textLabel()->setText(text);
    cell->textLabel()->setWordWrap(true);
    cell->onOffSwitch_ = new KVSwitch;
    cell->onOffSwitch_->setAccessibleName(text);
    cell->setAccessoryView(cell->onOffSwitch_);
    cell->onOffSwitch_->setOn(state);
    cell->setEnabled(true);
    cell->setSelectionStyle(SelectionStyle::None);
    if (AppTheme::isNightVision()) cell->onOffSwitch_->setOnTintColor(QColor::fromRgbF(0.4f, 0, 0));
    connect(cell->onOffSwitch_, &QAbstractButton::toggled, cell, [cell] { cell->switchChanged(); });
    cell->setEnabled(true);
    cell->setChecked(state);
    return cell;
}

bool SwitchedTableViewCell::checked() const { return onOffSwitch_ && onOffSwitch_->isOn(); }

void SwitchedTableViewCell::setChecked(bool checked)
{
    if (!onOffSwitch_) return;
    const QSignalBlocker quiet(onOffSwitch_);
    onOffSwitch_->setOn(checked);
    switchChanged();
}

bool SwitchedTableViewCell::enabled() const { return onOffSwitch_ && onOffSwitch_->isEnabled(); }

void SwitchedTableViewCell::setEnabled(bool enabled)
{
    if (onOffSwitch_) onOffSwitch_->setEnabled(enabled);
}

void SwitchedTableViewCell::switchChanged() { binding_.write(checked()); }

}  // namespace kit
