// The focuser screen of a Wi-Fi AUX mount's focus motor: its state and absolute position, its
// calibration (or cancelling one that runs), and moves to a typed position, by -10/-1/+1/+10
// steps, or by turning the knob and letting go (a full turn is 1000 steps, measured from where
// the previous turn ended). Moves outside the preset's limits are refused with the error sound.
//
// The motor's position and limits are the selected preset's, which the telescope session's poll
// keeps up to date; the screen watches them while it is shown. Commands go through the session.
#pragma once

#include "TelescopeSession.h"

#include <SettingsSubviewTableController.h>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace fnd {
class Timer;
}

namespace kit {
class KVTableViewCell;
}

namespace app {

class FocusKnob;

class ScopeFocuserControlViewController : public kit::SettingsSubviewTableController {
public:
    static constexpr float kKnobUnset = -9999;
    static constexpr double kStepsPerTurn = 1000;

    ScopeFocuserControlViewController(TelescopeSession& session, TelescopeSession::PresetProvider selectedPreset,
                                      QWidget* parent = nullptr);
    ~ScopeFocuserControlViewController() override;

    // Seams: the interface sound and the haptic ("success" / "error"); defaults: the session's
    // sound, no haptic.
    void setSoundPlayer(std::function<void(const std::string&)> play) { sound_ = std::move(play); }
    void setHapticPlayer(std::function<void(const std::string&)> play) { haptic_ = std::move(play); }

    void updateControls();
    void colorize();
    void calibrateButtonTapped();
    void moveToPosition(int position);
    void moveToMinusTenButtonTapped() { moveBy(-10); }
    void moveToMinusOneButtonTapped() { moveBy(-1); }
    void moveToPlusOneButtonTapped() { moveBy(1); }
    void moveToPlusTenButtonTapped() { moveBy(10); }
    void moveToButtonTapped();
    // The knob's angle (radians, continuous across turns) while it turns, and when it is let go.
    void knobPositionChanged(double angle);
    void knobRotationFinished(double angle);
    // The preset's values changed (the position reloads the status rows; the minimum the whole
    // table); run by the screen's watch while it is shown.
    void observePresetValues();

    std::string statusText() const;
    std::string positionText() const;
    QLineEdit* focuserMoveToTextField() const { return moveToField_; }
    QPushButton* focuserMoveToButton() const { return moveToButton_; }
    QPushButton* focuserCalibrateButton() const { return calibrateButton_; }
    QPushButton* fineAdjustButton(int index) const { return fineButtons_[index]; }  // -10, -1, +1, +10
    FocusKnob* focusKnobControl() const { return knob_; }
    float focusKnobPosition() const { return focusKnobPosition_; }
    kit::KVTableViewCell* statusCell() const { return statusCell_; }
    kit::KVTableViewCell* positionCell() const { return positionCell_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

public:
    void applyTheme() override;

private:
    EquipmentSettings::Ptr preset() const { return selectedPreset_ ? selectedPreset_() : nullptr; }
    bool focuserPresent() const;
    bool calibrated() const;
    bool calibrating() const;
    bool movable() const { return focuserPresent() && calibrated() && !calibrating(); }
    void moveBy(int steps);
    // Reads the motor's state on the link queue; the rows show it when it comes back.
    void reloadStatusRows();
    void readMotor();
    void showStatusRows();
    void knobTurned();

    // The focus motor as last read on the link queue.
    struct MotorState {
        bool present = false, calibrated = false, calibrating = false, moving = false;
        int percent = 0;
        int32_t target = 0;
    };
    MotorState motor_;
    bool motorReadPending_ = false, motorReadAgain_ = false;
    TelescopeSession& session_;
    TelescopeSession::PresetProvider selectedPreset_;
    std::function<void(const std::string&)> sound_, haptic_;
    kit::KVTableViewCell *statusCell_, *positionCell_;
    QPushButton* calibrateButton_;
    QLineEdit* moveToField_;
    QPushButton* moveToButton_;
    QLabel *knobLabel_, *moveToLabel_, *fineLabel_;
    FocusKnob* knob_;
    QPushButton* fineButtons_[4];
    float focusKnobPosition_ = kKnobUnset;
    // The knob's continuous angle, built from the dial's wrapping steps.
    double knobAngle_ = 0;
    int lastDialValue_ = 0;
    std::shared_ptr<fnd::Timer> watch_;
    int32_t seenPosition_ = 0, seenMinimum_ = 0;
};

}  // namespace app
