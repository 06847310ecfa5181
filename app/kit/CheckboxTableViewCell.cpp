/*
 * Builds a row with a check box and keeps the box, its layout and an optional stored setting in
 * step. The static makers do the real construction, and a cell made by the constructor alone has
 * no check box, which the accessors tolerate. User clicks and setChecked both end in
 * checkboxChanged, which passes the box's current state to the binding.
 */
#include "CheckboxTableViewCell.h"

#include "KVCheckbox.h"

#include <QLabel>

namespace kit {

CheckboxTableViewCell::CheckboxTableViewCell(CellStyle style, QWidget* parent) : KVTableViewCell(style, parent) {}

CheckboxTableViewCell* CheckboxTableViewCell::cellWithText_defaultsKey(const QString& text, const std::string& key,
                                                                       fnd::UserDefaults& defaults)
{
    // The state is read and shown before the key is bound, so the setChecked call made during
    // construction reaches an unbound binding and stores nothing.
    auto* cell = cellWithText_state(text, DefaultsKeyBinding::storedState(defaults, key));
    cell->binding_.bind(defaults, key);
    return cell;
}

CheckboxTableViewCell* CheckboxTableViewCell::cellWithText_state(const QString& text, bool state)
{
    return cellWithText_state_style(text, state, CellStyle::Default);
}

CheckboxTableViewCell* CheckboxTableViewCell::cellWithText_state_style(const QString& text, bool state, CellStyle style)
{
    auto* cell = new CheckboxTableViewCell(style);
    cell->resize(320, 42);
    cell->setSelectionStyle(SelectionStyle::None);
    cell->textLabel()->setText(text);
    cell->checkbox_ = new KVCheckbox(cell->contentView());
    cell->checkbox_->setAccessibleName(text);
    cell->checkbox_->setGeometry(13, 4, kCheckboxSide, kCheckboxSide);
    // After the check box's own toggle, so this reads the new state.
    connect(cell->checkbox_, &QAbstractButton::clicked, cell, [cell] { cell->checkboxChanged(); });
    cell->setEnabled(true);
    cell->setChecked(state);
    cell->layoutSubviews();
    return cell;
}

bool CheckboxTableViewCell::checked() const { return checkbox_ && checkbox_->checked(); }

void CheckboxTableViewCell::setChecked(bool checked)
{
    if (!checkbox_) return;
    checkbox_->setChecked(checked);
    // Setting the state in code does not emit clicked, so the write is triggered here by hand; it
    // happens even if the state did not change.
    checkboxChanged();
}

bool CheckboxTableViewCell::enabled() const { return checkbox_ && checkbox_->isEnabled(); }

void CheckboxTableViewCell::setEnabled(bool enabled)
{
    if (checkbox_) checkbox_->setEnabled(enabled);
}

void CheckboxTableViewCell::checkboxChanged() { binding_.write(checked()); }

// Level 0 gives 13 and level 2 gives 2 * 34 + 13 = 81.
unsigned CheckboxTableViewCell::checkBoxLeft() const { return unsigned(indentationLevel() * kCheckboxSide + 13); }

void CheckboxTableViewCell::setIndentationLevel(int level)
{
    KVTableViewCell::setIndentationLevel(level);
    setSeparatorInsetLeft(checkBoxLeft());
}

void CheckboxTableViewCell::layoutSubviews()
{
    KVTableViewCell::layoutSubviews();
    if (!checkbox_) return;
    const int left = int(checkBoxLeft());
    checkbox_->setGeometry(left, 4, kCheckboxSide, kCheckboxSide);
    QRect frame = textLabel()->geometry();
    // Only the label's left edge moves, and its width stays as the base layout left it. At level 0
    // it starts at 13 + 34 + 4 = 51.
    frame.moveLeft(left + checkbox_->width() + 4);
    textLabel()->setGeometry(frame);
}

}  // namespace kit
