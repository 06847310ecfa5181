/*
 * Turns taps on the focuser panel into position requests for the delegate and redraws the panel
 * from cached telescope state. The step buttons and the typed dialog value meet in
 * clampAndUpdateValue, which reports a position but leaves value_ alone; value_ changes through
 * setValue. A focuser notification leads to updateUI, which loads the latest reported position,
 * rereads steps and limits, and enables the moving controls only when the telescope's task state
 * is idle. The listener list holds plain pointers, so the destructor must take the panel off it.
 */
#include "FocusOptions.h"

#include "HalcyonMessageListeners.h"
#include "KVAlertController.h"
#include "KVButton.h"
#include "KVLabel.h"
#include "KVTextField.h"
#include "Localized.h"
#include "SnapShotModeOptions.h"
#include "Utility.h"

#include "halcyon/FocuserGetStatusResponseNotificationPayload.h"
#include "HalcyonCachedValues.h"
#include "HalcyonRequests.h"
#include "HalcyonVocabulary.h"
#include "RunLoop.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

using Haptic = kit::TapticEngine::Notification::NotificationType;

}  // namespace

int32_t FocusOptions::cachedFocuserMinimum()
{
    // The default is in place before the cache call, so 1000 stands if the call leaves the
    // variable untouched.
    int32_t minimum = kDefaultMinimum;
    HalcyonCachedFocuserMin(&minimum);
    return minimum;
}

int32_t FocusOptions::cachedFocuserMaximum()
{
    int32_t maximum = kDefaultMaximum;
    HalcyonCachedFocuserMax(&maximum);
    return maximum;
}

int32_t FocusOptions::fineStep(const fnd::UserDefaults& defaults)
{
    return SnapShotModeOptions::snapShotModeFromUserDefaults(defaults) ? 100 : 10;
}

// In either mode this is ten times fineStep: 1000 against 100, or 100 against 10.
int32_t FocusOptions::roughStep(const fnd::UserDefaults& defaults)
{
    return SnapShotModeOptions::snapShotModeFromUserDefaults(defaults) ? 1000 : 100;
}

FocusOptions::FocusOptions(const fnd::UserDefaults& defaults, int32_t value, QWidget* parent)
    : CameraStripPanel(parent), defaults_(defaults)
{
    backButton_ = makeBackButton();
    focuserPositionLabel_ = makeLabel(Localized("Focuser Position"), 11);
    focuserPositionLabel_->setAlignment(Qt::AlignCenter);
    focusValueBox_ = new ValueBox(this);
    styleText(focusValueBox_);
    focusValueBox_->setMinimumWidth(96);
    focusValueBox_->setCursor(Qt::PointingHandCursor);
    focusValueLabel_ = new QLabel(focusValueBox_);
    focusValueLabel_->setAlignment(Qt::AlignCenter);
    styleText(focusValueLabel_, 16);
    auto* boxRow = new QHBoxLayout(focusValueBox_);
    boxRow->setContentsMargins(8, 2, 8, 2);
    boxRow->addWidget(focusValueLabel_);
    // The buttons keep these titles until the first focuser notification refreshes the panel.
    reduceRoughButton_ = makeTextButton(QStringLiteral("-100"));
    reduceFineButton_ = makeTextButton(QStringLiteral("-10"));
    increaseFineButton_ = makeTextButton(QStringLiteral("+10"));
    increaseRoughButton_ = makeTextButton(QStringLiteral("+100"));
    runAutofocusLabel_ = makeLabel(Localized("Auto\nFocus"), 11);
    runAutofocusLabel_->setAlignment(Qt::AlignCenter);
    runAutofocusLabel_->setCursor(Qt::PointingHandCursor);

    auto* centre = new QVBoxLayout;
    centre->setSpacing(0);
    centre->addWidget(focuserPositionLabel_);
    centre->addWidget(focusValueBox_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 12, 4);
    row->addWidget(backButton_);
    row->addStretch(1);
    row->addWidget(reduceRoughButton_);
    row->addWidget(reduceFineButton_);
    row->addLayout(centre);
    row->addWidget(increaseFineButton_);
    row->addWidget(increaseRoughButton_);
    row->addStretch(1);
    row->addWidget(runAutofocusLabel_);

    // Read now so that a tap made before the first notification already uses the stored mode and
    // the cached limits.
    readStepsAndLimits();
    // The reply updates the cache; its limits apply from the next refresh.
    if (CTelescope* telescope = HalcyonMessageListeners::shared().telescope()) HalcyonRequestFocuserLimits(telescope);

    QObject::connect(backButton_, &QAbstractButton::clicked, this, [this] { backButtonTapped(); });
    QObject::connect(reduceRoughButton_, &QAbstractButton::clicked, this, [this] { decreaseRoughButtonTapped(); });
    QObject::connect(reduceFineButton_, &QAbstractButton::clicked, this, [this] { decreaseFineButtonTapped(); });
    QObject::connect(increaseFineButton_, &QAbstractButton::clicked, this, [this] { increaseFineButtonTapped(); });
    QObject::connect(increaseRoughButton_, &QAbstractButton::clicked, this, [this] { increaseRoughButtonTapped(); });
    // The autofocus control, the position box and the label inside it are not buttons, so their
    // taps are caught as mouse releases in eventFilter. The box and its label are both watched
    // because a release goes to whichever lies under the pointer.
    runAutofocusLabel_->installEventFilter(this);
    focusValueBox_->installEventFilter(this);
    focusValueLabel_->installEventFilter(this);
    hapticFeedbackGenerator_.prepare();

    // Shows the starting position without clamping it or telling the delegate.
    setValue(value);
    // Registered last, when every widget that updateUI touches exists.
    HalcyonMessageListeners::shared().addListener(this);
}

FocusOptions::~FocusOptions() { HalcyonMessageListeners::shared().removeListener(this); }

// Returns true for a release it has handled, which ends that event's processing. The autofocus
// label acts only while enabled; the position box needs no such test, since
// currentFocuserValueTapped answers a busy telescope with an alert.
bool FocusOptions::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == runAutofocusLabel_ && runAutofocusLabel_->isEnabled()) {
            runAutofocusLabelTapped();
            return true;
        }
        if (watched == focusValueBox_ || watched == focusValueLabel_) {
            currentFocuserValueTapped();
            return true;
        }
    }
    return CameraStripPanel::eventFilter(watched, event);
}

// The tap handlers, the clamp and the dialog text work from these copies, so a changed setting or
// cached limit takes effect at the next call.
void FocusOptions::readStepsAndLimits()
{
    focusFineAmount_ = fineStep(defaults_);
    focusRoughAmount_ = roughStep(defaults_);
    focuserMinimum_ = cachedFocuserMinimum();
    focuserMaximum_ = cachedFocuserMaximum();
}

// Keeps the number on screen and the base of the next step equal. It does not clamp: a reported
// position outside the limits is shown as it is.
void FocusOptions::setValue(int32_t value)
{
    value_ = value;
    focusValueLabel_->setText(QString::number(value));
}

// With limits 1000 and 35000, 950 gives 1000, 35010 gives 35000 and 12000 stays.
int32_t FocusOptions::clampFocuserValue(int32_t value) const
{
    if (value < focuserMinimum_) return focuserMinimum_;
    return std::min(value, focuserMaximum_);
}

// The haptic tells whether the request was cut: at 34950 a step of +100 asks for 35050, the
// delegate gets 35000 and the error haptic plays. The shown value waits for setValue, so two quick
// taps of +10 at 12000 both ask for 12010 unless a new position arrives between them.
void FocusOptions::clampAndUpdateValue(int32_t value)
{
    const int32_t clamped = clampFocuserValue(value);
    if (delegate_) delegate_->focusValueUpdated(clamped);
    hapticFeedbackGenerator_.play(clamped == value ? Haptic::success : Haptic::error);
}

void FocusOptions::runAutofocusLabelTapped()
{
    if (delegate_) delegate_->runAutofocusButtonTapped(value_);
}

void FocusOptions::currentFocuserValueTapped()
{
    if (HalcyonCachedTaskState() != HalcyonTaskIdle) {
        kit::Utility::showAlertWithTitle_message(Localized("Halcyon is busy"),
                                                 Localized("Focus cannot be set unless Halcyon is idle."));
        return;
    }
    // Translations must keep the run "%d and %d" intact, because the replacement looks for exactly
    // that text; with the default limits it becomes "1000 and 35000".
    const QString message =
        Localized(
            "If you believe your Halcyon to be far out of focus, you can manually set a new value here between "
            "[ %d and %d ].")
            .replace(QLatin1String("%d and %d"), QStringLiteral("%1 and %2").arg(focuserMinimum_).arg(focuserMaximum_));
    kit::KVAlertController* alert =
        kit::Utility::makeAlertWithTitle_message(Localized("Manually Set Focuser?"), message);
    auto* field = new kit::KVTextField(alert);
    field->setObjectName(QStringLiteral("FocusValueField"));
    field->setPlaceholder(Localized("Focus Value"));
    // The validator admits whole numbers without regard to the limits; the range is checked in
    // setFocuserFromText.
    field->setValidator(new QIntValidator(field));
    field->setText(QString::number(value_));
    // rowCount() is the row after the last one, so the field goes below the alert's own content,
    // across its full width.
    if (auto* grid = qobject_cast<QGridLayout*>(alert->layout()))
        grid->addWidget(field, grid->rowCount(), 0, 1, grid->columnCount());
    kit::Utility::addCancelAlertAction_toAlert_handler(Localized("Cancel"), alert, nullptr);
    // Guarded pointers turn null if the panel or the field is destroyed before the handler or the
    // posted call runs.
    QPointer<FocusOptions> self(this);
    QPointer<kit::KVTextField> typed(field);
    kit::Utility::addAlertAction_toAlert_handler(Localized("Set Focuser"), alert, [self, typed] {
        // The text is read here, while the field may still exist, and travels by value to the main
        // run loop.
        const QString text = typed ? typed->text() : QString();
        fnd::RunLoop::main().post([self, text] {
            if (self) self->setFocuserFromText(text);
        });
    });
    kit::Utility::showAlert(alert);
}

void FocusOptions::setFocuserFromText(const QString& text)
{
    if (text.isEmpty()) return;
    // toInt gives 0 for text that is no number, such as a lone minus sign; that fails the range
    // check whenever the minimum is above 0.
    const int32_t typed = text.toInt();
    // A typed value is refused rather than corrected: 36000 with a maximum of 35000 reports
    // nothing, whereas a step would be cut to 35000.
    if (clampFocuserValue(typed) == typed)
        clampAndUpdateValue(typed);
    else
        hapticFeedbackGenerator_.play(Haptic::error);
}

void FocusOptions::backButtonTapped()
{
    if (delegate_) delegate_->backFromFocusOptions();
}

void FocusOptions::updateUI()
{
    // Read once, so the caption and the enabled controls reflect the same state.
    const int32_t state = HalcyonCachedTaskState();
    focuserPositionLabel_->setText(state == HalcyonTaskFocusing
                                       ? Localized("%@...").replace("%@", Localized("Focusing"))
                                       : Localized("Focuser Position"));
    Halcyon::FocuserGetStatusResponseNotificationPayload status;
    // Without a stored status that carries a position, the last shown number stays.
    if (status.loadLatest() && status.position.present) setValue(status.position.value);
    // Must precede the titles, which print the steps just read, so that each title matches what
    // its tap will apply.
    readStepsAndLimits();
    reduceRoughButton_->setText(QStringLiteral("-%1").arg(focusRoughAmount_));
    reduceFineButton_->setText(QStringLiteral("-%1").arg(focusFineAmount_));
    increaseRoughButton_->setText(QStringLiteral("+%1").arg(focusRoughAmount_));
    increaseFineButton_->setText(QStringLiteral("+%1").arg(focusFineAmount_));
    const bool idle = state == HalcyonTaskIdle;
    // The casts give the braced list one element type, as it mixes buttons and a label. The back
    // button and the position box are left out and stay usable during a task.
    for (QWidget* control : {static_cast<QWidget*>(reduceRoughButton_), static_cast<QWidget*>(reduceFineButton_),
                             static_cast<QWidget*>(increaseFineButton_), static_cast<QWidget*>(increaseRoughButton_),
                             static_cast<QWidget*>(runAutofocusLabel_)})
        control->setEnabled(idle);
}

void FocusOptions::halcyonListenerHandleMessageWithType_source_command_jsonMessageAsString(int type, int source, int,
                                                                                           const std::string&)
{
    if (type == HalcyonNotificationType && source == HalcyonFocuser) updateUI();
}

}  // namespace app
