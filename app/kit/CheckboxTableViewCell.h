// An option row with a check box before its text (34 points per indentation level). Bound to a
// user-defaults key it behaves like SwitchedTableViewCell: it shows the stored value when made
// and writes every later change, never on creation.
#pragma once

#include "KVTableViewCell.h"

#include "DefaultsKeyBinding.h"

#include <string>

namespace kit {

class KVCheckbox;

class CheckboxTableViewCell : public KVTableViewCell {
public:
    static constexpr int kCheckboxSide = 34;

    explicit CheckboxTableViewCell(CellStyle style = CellStyle::Default, QWidget* parent = nullptr);

    static CheckboxTableViewCell* cellWithText_defaultsKey(const QString& text, const std::string& key,
                                                           fnd::UserDefaults& defaults);
    static CheckboxTableViewCell* cellWithText_state(const QString& text, bool state);
    static CheckboxTableViewCell* cellWithText_state_style(const QString& text, bool state, CellStyle style);

    KVCheckbox* checkbox() const { return checkbox_; }
    bool checked() const;
    void setChecked(bool checked);
    bool enabled() const;
    void setEnabled(bool enabled) override;
    const std::string& defaultsKey() const { return binding_.key(); }
    void setDefaultsKey(const std::string& key) { binding_.setKey(key); }
    void checkboxChanged();
    // indentation level x 34 + 13.
    unsigned checkBoxLeft() const;
    // Also moves the separator to start under the check box.
    void setIndentationLevel(int level) override;

protected:
    void layoutSubviews() override;

private:
    KVCheckbox* checkbox_ = nullptr;
    DefaultsKeyBinding binding_;
};

}  // namespace kit
