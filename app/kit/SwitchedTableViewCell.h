// An option row with an on/off switch as its accessory. Bound to a user-defaults key, the row
// shows the stored value when made and writes every later change (by the user or by setChecked)
// straight back to the store it was bound in; making the row writes nothing.
#pragma once

#include "KVTableViewCell.h"

#include "DefaultsKeyBinding.h"

#include <string>

namespace kit {

class KVSwitch;

class SwitchedTableViewCell : public KVTableViewCell {
public:
    explicit SwitchedTableViewCell(CellStyle style = CellStyle::Value1, QWidget* parent = nullptr);

    static SwitchedTableViewCell* cellWithText_defaultsKey(const QString& text, const std::string& key,
                                                           fnd::UserDefaults& defaults);
    static SwitchedTableViewCell* cellWithText_state(const QString& text, bool state);
    static SwitchedTableViewCell* cellWithText_state_style(const QString& text, bool state, CellStyle style);

    KVSwitch* onOffSwitch() const { return onOffSwitch_; }
    bool checked() const;
    void setChecked(bool checked);
    bool enabled() const;
    // The switch's own enabled state (not the whole row's).
    void setEnabled(bool enabled) override;
    const std::string& defaultsKey() const { return binding_.key(); }
    // An empty key unbinds the row.
    void setDefaultsKey(const std::string& key) { binding_.setKey(key); }
    // The switch's action: writes the state when the row is bound.
    void switchChanged();

private:
    KVSwitch* onOffSwitch_ = nullptr;
    DefaultsKeyBinding binding_;
};

}  // namespace kit
