/*
 * Shows a focus motor's status and position and lets the user calibrate it or move it by a typed
 * number, a knob or fine steps. Two sources feed the screen: the preset supplies position and
 * limits, while readMotor() asks the telescope through the session for calibration and movement
 * and keeps the answer in motor_. Each answer runs through showStatusRows(), which rewrites both
 * rows and sets the controls. The three ways of moving meet in moveToPosition(), where calibration
 * state and range are checked before a command goes out. A repeating timer, alive only while the
 * screen is shown, keeps both sources fresh.
 */
#include "ScopeFocuserControlViewController.h"

#include "FocusKnob.h"
#include "SkyConstants.h"

#include <AppTheme.h>
#include <AuxFocuser.h>
#include <CTelescope.h>
#include <KVTableView.h>
#include <KVTableViewCell.h>
#include <Timer.h>

#include <QCoreApplication>
#include <QDial>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace app {

namespace {

// Keeps every text of this screen under one translation context. Texts with %1 are translated
// first and filled in afterwards, so a translation has to keep the placeholder.
QString TrScopeFocuserControlViewController(const char* text)
{
    return QCoreApplication::translate("ScopeFocuserControlViewController", text);
}

// The dial's steps per turn (it wraps; the screen keeps the continuous angle).
constexpr int kDialSteps = 3600;
// How often the screen looks at the preset's values while shown (the session writes them on its
// poll, about once a second for the focuser).
constexpr double kWatchInterval = 0.25;

kit::KVTableViewCell* MakeValueCell(const QString& title)
{
    auto* cell = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Value1);
    cell->textLabel()->setText(title);
    cell->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    return cell;
}

// A row holding the given widgets side by side.
kit::KVTableViewCell* MakeWidgetCell(std::initializer_list<QWidget*> widgets)
{
    auto* cell = new kit::KVTableViewCell;
    cell->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    auto* row = new QHBoxLayout(cell->contentView());
    row->setContentsMargins(12, 4, 12, 4);
    // Adding a widget to the layout also makes it a child of the cell's content view, so widgets
    // created without a parent get an owner here.
    for (QWidget* w : widgets) row->addWidget(w);
    return cell;
}

// Adds the row with its own height (the widget rows are taller than a text row).
void AddRow(kit::KVTableView* table, kit::KVTableViewCell* cell, int height)
{
    table->setRowHeight(table->addCell(cell), height);
}

}  // namespace

ScopeFocuserControlViewController::ScopeFocuserControlViewController(TelescopeSession& session,
                                                                     TelescopeSession::PresetProvider selectedPreset,
                                                                     QWidget* parent)
    : kit::SettingsSubviewTableController(parent), session_(session), selectedPreset_(std::move(selectedPreset))
{
    setObjectName("ScopeFocuserControlView");
    setWindowTitle(TrScopeFocuserControlViewController("Focuser"));
    sound_ = [this](const std::string& name) { session_.playSound(name.c_str()); };

    statusCell_ = MakeValueCell(TrScopeFocuserControlViewController("Status"));
    positionCell_ = MakeValueCell(TrScopeFocuserControlViewController("Absolute Position"));
    calibrateButton_ = new QPushButton(TrScopeFocuserControlViewController("Calibrate Focus Motor"));
    auto* calibrateCell = MakeWidgetCell({calibrateButton_});

    moveToLabel_ = new QLabel(TrScopeFocuserControlViewController("Move To:"));
    moveToField_ = new QLineEdit;
    moveToField_->setObjectName("focuserMoveToTextField");
    moveToButton_ = new QPushButton(TrScopeFocuserControlViewController("Move"));
    auto* moveToCell = MakeWidgetCell({moveToLabel_, moveToField_, moveToButton_});

    knob_ = new FocusKnob;
    knob_->setObjectName("focusKnobControl");
    knob_->setWrapping(true);
    // 0 to 3599 gives 3600 distinct values, matching the wrap arithmetic in knobTurned(), where
    // 3599 and 0 are one step apart.
    knob_->setRange(0, kDialSteps - 1);
    knob_->setNotchesVisible(false);
    knob_->setFixedSize(120, 120);
    knobLabel_ = new QLabel(TrScopeFocuserControlViewController("Rotate knob and release to adjust focuser position"));
    knobLabel_->setWordWrap(true);
    auto* knobCell = MakeWidgetCell({knob_, knobLabel_});

    fineLabel_ = new QLabel(TrScopeFocuserControlViewController("Fine Adjust"));
    // The order matters: the index of each title is the one its click handler is connected by
    // further down, so 0 is -10 and 3 is +10.
    const char* fineTitles[] = {"-10", "-1", "+1", "+10"};
    for (int i = 0; i < 4; i++) fineButtons_[i] = new QPushButton(fineTitles[i]);
    auto* fineCell = MakeWidgetCell({fineLabel_, fineButtons_[0], fineButtons_[1], fineButtons_[2], fineButtons_[3]});

    kit::KVTableView* table = tableView();
    table->addSectionHeader(TrScopeFocuserControlViewController("Focuser Status"));
    table->addCell(statusCell_);
    table->addCell(positionCell_);
    AddRow(table, calibrateCell, 48);
    table->addSectionHeader(TrScopeFocuserControlViewController("Manual Control"));
    AddRow(table, moveToCell, 48);
    AddRow(table, knobCell, 136);
    AddRow(table, fineCell, 48);

    // Connected after the knob has its range, so setting it up cannot reach knobTurned() and shift
    // the angle.
    QObject::connect(calibrateButton_, &QPushButton::clicked, [this] { calibrateButtonTapped(); });
    QObject::connect(moveToButton_, &QPushButton::clicked, [this] { moveToButtonTapped(); });
    QObject::connect(fineButtons_[0], &QPushButton::clicked, [this] { moveToMinusTenButtonTapped(); });
    QObject::connect(fineButtons_[1], &QPushButton::clicked, [this] { moveToMinusOneButtonTapped(); });
    QObject::connect(fineButtons_[2], &QPushButton::clicked, [this] { moveToPlusOneButtonTapped(); });
    QObject::connect(fineButtons_[3], &QPushButton::clicked, [this] { moveToPlusTenButtonTapped(); });
    QObject::connect(knob_, &QDial::valueChanged, [this](int) { knobTurned(); });
    // Turning only rewrites the number in the field; the move is sent on release, with the angle
    // knobTurned() has summed up so far.
    QObject::connect(knob_, &QDial::sliderReleased, [this] { knobRotationFinished(knobAngle_); });

    // Remembering the values shown at the start keeps the first timer tick from taking them for a
    // change.
    if (const auto p = preset()) {
        moveToField_->setText(QString::number(p->scopeFocusMotorPosition()));
        seenPosition_ = p->scopeFocusMotorPosition();
        seenMinimum_ = p->scopeFocusMotorPositionMin();
    }
    // Has to come after all widgets exist: with no scope open, readMotor() fills the rows and sets
    // the controls at once, before returning.
    reloadStatusRows();
    updateControls();
    colorize();
}

ScopeFocuserControlViewController::~ScopeFocuserControlViewController()
{
    // The timer's callback captures this, so it must be stopped before the object goes away.
    if (watch_) watch_->invalidate();
}

// This and the next two tests ask for an open scope as well as the stored flag, because motor_
// holds the last answer and may outlast the connection it came from.
bool ScopeFocuserControlViewController::focuserPresent() const { return session_.scopeOpen() && motor_.present; }

bool ScopeFocuserControlViewController::calibrated() const { return session_.scopeOpen() && motor_.calibrated; }

bool ScopeFocuserControlViewController::calibrating() const { return session_.scopeOpen() && motor_.calibrating; }

// Refreshes motor_ and then the rows. The answer arrives through a callback, so callers must not
// expect motor_ to be new when this returns; only the closed-scope case, which resets it to
// defaults, is settled at once.
void ScopeFocuserControlViewController::readMotor()
{
    if (!session_.scopeOpen()) {
        motor_ = {};
        showStatusRows();
        return;
    }
    // One read at a time: a refresh asked for meanwhile follows the one under way.
    if (motorReadPending_) {
        // A flag, not a count: three requests during one read lead to a single further read.
        motorReadAgain_ = true;
        return;
    }
    motorReadPending_ = true;
    session_.query(
        [](CTelescope& t) {
            MotorState m;
            m.present = t.hasFocuser();
            // Without a focuser the other fields keep their defaults and no focuser call is made.
            if (!m.present) return m;
            m.calibrated = AuxFocuserIsCalibrated(t);
            m.calibrating = AuxFocuserIsCalibrating(t);
            if (m.calibrating) AuxFocuserCalibrationPercent(t, m.percent);
            // The result says whether a move is under way; statusText() uses the target only in
            // that case.
            m.moving = AuxFocuserTarget(t, &m.target);
            return m;
        },
        this,
        [this](const MotorState& m) {
            // Cleared before the repeat below, since readMotor() would otherwise see a read
            // pending and merely raise the flag again.
            motorReadPending_ = false;
            motor_ = m;
            showStatusRows();
            if (motorReadAgain_) {
                motorReadAgain_ = false;
                readMotor();
            }
        });
}

// The first matching state wins. Calibration in progress is tested before the calibrated flag, so
// the percentage shows whatever that flag says, and a move is reported only for a calibrated
// motor.
std::string ScopeFocuserControlViewController::statusText() const
{
    if (!focuserPresent()) return TrScopeFocuserControlViewController("No Connection").toStdString();
    if (calibrating())
        return TrScopeFocuserControlViewController("Calibration %1% Complete").arg(motor_.percent).toStdString();
    if (!calibrated()) return TrScopeFocuserControlViewController("Calibration Required").toStdString();
    if (motor_.moving) return TrScopeFocuserControlViewController("Moving to %1").arg(motor_.target).toStdString();
    return TrScopeFocuserControlViewController("Ready").toStdString();
}

std::string ScopeFocuserControlViewController::positionText() const
{
    const auto p = preset();
    // -1 stands for an unknown position, and a missing preset is treated the same way; both show
    // as "-".
    const int32_t position = p ? p->scopeFocusMotorPosition() : -1;
    return position == -1 ? std::string("-") : std::to_string(position);
}

void ScopeFocuserControlViewController::reloadStatusRows() { readMotor(); }

void ScopeFocuserControlViewController::showStatusRows()
{
    statusCell_->detailTextLabel()->setText(QString::fromStdString(statusText()));
    positionCell_->detailTextLabel()->setText(QString::fromStdString(positionText()));
    updateControls();
}

// Moving needs a finished calibration, so every move control is off before and during one. The
// calibrate button is left enabled, as it is the way to start or cancel.
void ScopeFocuserControlViewController::updateControls()
{
    const bool isCalibrating = calibrating();
    const bool isCalibrated = calibrated();
    const bool enable = isCalibrated && !isCalibrating;
    knob_->setEnabled(enable);
    for (QPushButton* b : fineButtons_) b->setEnabled(enable);
    moveToButton_->setEnabled(enable);
    moveToField_->setEnabled(enable);
    // The wording follows the same calibrating() state that calibrateButtonTapped() uses to choose
    // between cancel and start, so the two must change together.
    calibrateButton_->setText(isCalibrating  ? TrScopeFocuserControlViewController("Cancel Calibration")
                              : isCalibrated ? TrScopeFocuserControlViewController("Re-Calibrate Focus Motor")
                                             : TrScopeFocuserControlViewController("Calibrate Focus Motor"));
}

void ScopeFocuserControlViewController::applyTheme()
{
    kit::SettingsSubviewTableController::applyTheme();
    colorize();
}

void ScopeFocuserControlViewController::colorize()
{
    const QColor background = kit::KVTableViewCell::backgroundColor();
    const QColor tint = kit::AppTheme::defaultTintColor();
    knob_->setColors(background, tint);
    const QString text = kit::KVTableViewCell::textColor().name();
    for (QLabel* label : {knobLabel_, moveToLabel_, fineLabel_})
        label->setStyleSheet("color: " + text + "; background: transparent;");
    // Disabled buttons use the tint at 40% opacity. It is written out as HexArgb because the plain
    // name() leaves out the alpha.
    QColor disabled = tint;
    disabled.setAlphaF(0.4f);
    const QString buttons =
        QString(
            "QPushButton { color: %1; background: transparent; border: 1px solid %1; border-radius: 6px; "
            "padding: 4px 8px; } QPushButton:disabled { color: %2; border-color: %2; }")
            .arg(tint.name(), disabled.name(QColor::HexArgb));
    calibrateButton_->setStyleSheet(buttons);
    moveToButton_->setStyleSheet(buttons);
    for (QPushButton* b : fineButtons_) b->setStyleSheet(buttons);
    moveToField_->setStyleSheet(QString("QLineEdit { color: %1; background: %2; border: 1px solid %3; }")
                                    .arg(text, background.name(), tint.name()));
}

void ScopeFocuserControlViewController::calibrateButtonTapped()
{
    if (!session_.scopeOpen()) return;
    if (calibrating())
        session_.perform([](CTelescope& t) { return AuxFocuserCancelCalibration(t); });
    else
        session_.perform([](CTelescope& t) { return AuxFocuserStartCalibration(t); });
    // Asks for the new state right away, so the row and the button text need not wait for the next
    // timer tick.
    reloadStatusRows();
}

// Sends an absolute move if the motor is calibrated, idle from calibration and the position lies
// within the preset's limits, both ends included. Without a preset both limits are 0.
void ScopeFocuserControlViewController::moveToPosition(int position)
{
    if (!session_.scopeOpen() || !calibrated() || calibrating()) return;
    const auto p = preset();
    const int32_t minimum = p ? p->scopeFocusMotorPositionMin() : 0;
    const int32_t maximum = p ? p->scopeFocusMotorPositionMax() : 0;
    // The field gets the nearest allowed value, but an out-of-range request is not sent in its
    // place. With limits 1000 and 40000, asking for 50000 puts 40000 in the field, plays the error
    // sound and leaves the motor alone; a further tap on Move would then send 40000.
    const int shown = position > maximum ? maximum : position < minimum ? minimum : position;
    moveToField_->setText(QString::number(shown));
    if (position >= minimum && position <= maximum) {
        session_.perform([position](CTelescope& t) { return AuxFocuserMoveTo(t, position); });
        reloadStatusRows();
        return;
    }
    if (sound_) sound_("ScopeError.mp3");
    if (haptic_) haptic_("error");
}

// Steps count from the position the preset holds, not from the field or the target of a running
// move: at 5000, the -10 button asks for 4990.
void ScopeFocuserControlViewController::moveBy(int steps)
{
    const auto p = preset();
    moveToPosition((p ? p->scopeFocusMotorPosition() : -1) + steps);
}

// toInt() gives 0 for text that is not a whole number, and that 0 goes through the same range
// check.
void ScopeFocuserControlViewController::moveToButtonTapped() { moveToPosition(moveToField_->text().toInt()); }

void ScopeFocuserControlViewController::knobTurned()
{
    // The dial wraps: the shorter way round between two of its values is the turn.
    int step = knob_->value() - lastDialValue_;
    // Going from 3590 to 10 gives -3580, which becomes +20; from 10 to 3590 gives 3580, which
    // becomes -20.
    if (step > kDialSteps / 2) step -= kDialSteps;
    if (step < -kDialSteps / 2) step += kDialSteps;
    lastDialValue_ = knob_->value();
    // The sum is never wrapped, so several turns add up: 900 steps add a quarter turn, and 7200
    // add two full ones.
    knobAngle_ += step * kTwoPi / kDialSteps;
    knobPositionChanged(knobAngle_);
}

void ScopeFocuserControlViewController::knobPositionChanged(double angle)
{
    // The first change only sets the reference angle that later turns are measured from, and
    // proposes no target.
    if (focusKnobPosition_ == kKnobUnset) {
        focusKnobPosition_ = float(angle);
        return;
    }
    const auto p = preset();
    if (!p || !movable() || p->scopeFocusMotorPosition() == -1) return;
    // The turn since the reference is scaled to motor steps, so half a turn is half of
    // kStepsPerTurn. Truncating toward zero makes both directions behave alike. Each change starts
    // again from the preset's position and the whole angle, so rounding does not build up.
    int target = p->scopeFocusMotorPosition() + int(std::trunc((angle - focusKnobPosition_) / kTwoPi * kStepsPerTurn));
    // Held within the limits here, so that the release does not run into the range check of
    // moveToPosition().
    if (target > p->scopeFocusMotorPositionMax()) target = p->scopeFocusMotorPositionMax();
    if (target < p->scopeFocusMotorPositionMin()) target = p->scopeFocusMotorPositionMin();
    moveToField_->setText(QString::number(target));
}

void ScopeFocuserControlViewController::knobRotationFinished(double angle)
{
    // Set even when no move is possible, so the next turn is measured from where the knob was let
    // go and not from an older angle.
    focusKnobPosition_ = float(angle);
    if (!movable()) return;
    // The target is taken from the field, where knobPositionChanged() left it.
    moveToPosition(moveToField_->text().toInt());
    if (haptic_) haptic_("success");
}

// Runs on each timer tick. Whether or not the preset's values changed, it ends in a motor read,
// and readMotor() keeps these from piling up when an answer takes longer than a tick. With no
// preset it does nothing.
void ScopeFocuserControlViewController::observePresetValues()
{
    const auto p = preset();
    if (!p) return;
    const int32_t position = p->scopeFocusMotorPosition(), minimum = p->scopeFocusMotorPositionMin();
    if (minimum != seenMinimum_) {
        seenMinimum_ = minimum;
        seenPosition_ = position;
        reloadStatusRows();
    } else if (position != seenPosition_) {
        seenPosition_ = position;
        reloadStatusRows();
    } else {
        // The motor's own state (calibration percentage, a move ending) shows on the status row.
        readMotor();
    }
}

void ScopeFocuserControlViewController::showEvent(QShowEvent* event)
{
    kit::SettingsSubviewTableController::showEvent(event);
    // The check keeps a repeated show event from starting a second timer.
    if (!watch_)
        watch_ = fnd::Timer::scheduledTimer(kWatchInterval, true, [this](fnd::Timer&) { observePresetValues(); });
}

void ScopeFocuserControlViewController::hideEvent(QHideEvent* event)
{
    if (watch_) watch_->invalidate();
    // Emptied so that the next showEvent() starts a new timer; an invalidated one left here would
    // block that.
    watch_.reset();
    kit::SettingsSubviewTableController::hideEvent(event);
}

}  // namespace app
