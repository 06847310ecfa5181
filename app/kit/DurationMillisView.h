// A duration input: a whole number in a field, a units button whose menu picks milliseconds,
// seconds or minutes, and a stepper beside them. Typed numbers are held within 0 and the unit's
// limit (20000 ms, 3600 s, 480 min); changing the unit keeps the number and changes its meaning.
#pragma once

#include "KVView.h"

class QAction;
class QMenu;

namespace kit {

class KVButton;
class KVStepper;
class KVTextField;

class DurationMillisView : public KVView {
public:
    enum Units { kMilliseconds = 0, kSeconds = 1, kMinutes = 2 };

    explicit DurationMillisView(QWidget* parent = nullptr);

    KVTextField* durationField() const { return durationField_; }
    KVButton* durationUnitsButton() const { return durationUnitsButton_; }
    KVStepper* durationStepper() const { return durationStepper_; }
    // The units button's menu: "MS", "Secs" and "Mins".
    QMenu* unitsMenu() const { return unitsMenu_; }
    int durationUIUnits() const { return durationUIUnits_; }

    // The field's number in seconds (a field that holds no number reads 0).
    double getDurationSecondsFromUI() const;
    // Shows the seconds in the current unit, truncated and at least 1, in the field and the stepper.
    void setDurationUIWithSeconds(double seconds);
    // Hiding the units button widens the field up to the stepper; showing it narrows it again.
    void setDurationUnitsButtonHidden(bool hidden);

    // The menu's action: the button shows the action's title, underlined, and the unit follows the
    // action's identifier ("MS", "Secs", "Mins"; any other leaves the unit).
    void durationUnitsChanged(QAction* action);
    void durationStepperValueDidChange();
    // After an edit: a negative number becomes 0 and one above the unit's limit the limit.
    void durationInputFieldValueDidChange();

    // The largest number the unit takes.
    static int limitForUnits(int units);

    QSize sizeHint() const override { return {228, 32}; }

private:
    KVTextField* durationField_;
    KVButton* durationUnitsButton_;
    KVStepper* durationStepper_;
    QMenu* unitsMenu_;
    int durationUIUnits_ = kSeconds;
};

}  // namespace kit
