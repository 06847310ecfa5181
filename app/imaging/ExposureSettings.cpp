/*
 * Derives the allowed exposure range from cached camera and mount information, reads the stored
 * exposure against it, and runs the panel that edits one integer in the current unit. Both the
 * step buttons and the text field go through setValue_warnUser, which clamps, keeps and shows the
 * number; the delegate is told afterwards. Snapshot mode is looked up in the settings store on
 * each call, so a change of mode changes the keys and the range at once.
 */
#include "ExposureSettings.h"

#include "KVButton.h"
#include "KVLabel.h"
#include "KVTextField.h"
#include "Localized.h"
#include "SnapShotModeOptions.h"
#include "Utility.h"

#include "halcyon/CameraGetCameraInfoResponsePayload.h"
#include "HalcyonCachedValues.h"
#include "UserDefaults.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

constexpr double kDefaultMinimum = 1.0;  // seconds, also the floor outside snapshot mode
constexpr double kDefaultMaximum = 30.0;  // seconds, also the ceiling outside snapshot mode and off a wedge
constexpr double kWedgeMaximum = 43200.0;  // 12 hours

// A failed cache lookup counts as off the wedge, which selects the shorter range.
bool OnWedge()
{
    bool onWedge = false;
    return HalcyonCachedOnWedge(&onWedge) && onWedge;
}

}  // namespace

// Each mode has its own pair of keys, so an exposure saved in snapshot mode does not replace the
// one saved outside it.
std::string ExposureSettings::valueKey(const fnd::UserDefaults& defaults)
{
    return SnapShotModeOptions::snapShotModeFromUserDefaults(defaults) ? std::string(kValueKey) + kSnapShotSuffix
                                                                       : kValueKey;
}

std::string ExposureSettings::unitsKey(const fnd::UserDefaults& defaults)
{
    return SnapShotModeOptions::snapShotModeFromUserDefaults(defaults) ? std::string(kUnitsKey) + kSnapShotSuffix
                                                                       : kUnitsKey;
}

// Only the value key decides; a stored unit without a value still counts as nothing saved.
bool ExposureSettings::hasSavedUserDefaults(const fnd::UserDefaults& defaults)
{
    return !defaults.objectForKey(valueKey(defaults)).is_null();
}

int64_t ExposureSettings::manualExposureTimeValue(const fnd::UserDefaults& defaults)
{
    // These defaults pair with the default units of manualExposureTimeUnits: 100 ms in snapshot
    // mode, 10 s outside it.
    if (!hasSavedUserDefaults(defaults)) return SnapShotModeOptions::snapShotModeFromUserDefaults(defaults) ? 100 : 10;
    const int64_t value = defaults.integerForKey(valueKey(defaults));
    // A value stored in minutes while minutes are not offered: in seconds, up to the longest.
    if (defaults.integerForKey(unitsKey(defaults)) == kMinutes && manualExposureTimeUnits(defaults) == kSeconds) {
        // Minutes are withheld only while the longest exposure is under 60 s, so longest / 60 is 0
        // here and any positive number of minutes becomes the longest exposure: with a 30 s limit,
        // 2 minutes read as 30. A stored 0 becomes the minimum in seconds. Comparing before
        // multiplying also keeps a huge stored value from overflowing.
        const int64_t longest = maxValueForUnits(defaults, kSeconds);
        return value > longest / 60 ? longest : std::max<int64_t>(value * 60, minValueForUnits(defaults, kSeconds));
    }
    return value;
}

int64_t ExposureSettings::manualExposureTimeUnits(const fnd::UserDefaults& defaults)
{
    const std::string key = unitsKey(defaults);
    if (defaults.objectForKey(key).is_null())
        return SnapShotModeOptions::snapShotModeFromUserDefaults(defaults) ? kMilliseconds : kSeconds;
    const int64_t unit = defaults.integerForKey(key);
    // A code outside the four units reads as seconds, as it does in secondsPerUnit.
    if (unit < kMicroseconds || unit > kMinutes) return kSeconds;
    // Minutes are not offered while the longest exposure is shorter than one (off a wedge): no
    // value of them fits, and the range would clamp to 0 minutes.
    const double longest = maximumExposureTime(defaults);
    return unit == kMinutes && longest > 0 && secondsPerUnit(kMinutes) > longest ? kSeconds : unit;
}

double ExposureSettings::secondsPerUnit(int64_t unit)
{
    switch (unit) {
    case kMicroseconds: return 0.000001;
    case kMilliseconds: return 0.001;
    case kMinutes: return 60;
    default: return 1;
    }
}

double ExposureSettings::manualExposureTimeInSecondsForUnits_andValue(int64_t unit, int64_t value)
{
    return static_cast<double>(value) * secondsPerUnit(unit);
}

double ExposureSettings::manualExposureTimeInSecondsFromUserDefaults(const fnd::UserDefaults& defaults)
{
    // Returns before the stored unit is read, so a unit saved without a value cannot rescale the
    // default time.
    if (!hasSavedUserDefaults(defaults))
        return SnapShotModeOptions::snapShotModeFromUserDefaults(defaults) ? 0.1 : 10.0;
    return manualExposureTimeInSecondsForUnits_andValue(manualExposureTimeUnits(defaults),
                                                        manualExposureTimeValue(defaults));
}

QString ExposureSettings::exposureTimeStringForTimeInSeconds(double seconds)
{
    double number = seconds;
    QString suffix;
    // The limits lie just under 1 ms and 0.1 s, so some values show as fractions of the larger
    // unit: 0.0005 gives "500.0μs", 0.0009 gives "0.9ms", 0.05 gives "50.0ms" and 0.1 gives
    // "0.1s".
    if (seconds < 0.0009) {
        number = seconds * 1000000;
        suffix = Localized("μs");
    } else if (seconds < 0.09) {
        number = seconds * 1000;
        suffix = Localized("ms");
    } else {
        suffix = Localized("s");
    }
    return QString::asprintf("%0.1f", number) + suffix;
}

QString ExposureSettings::manualExposureTimeString(const fnd::UserDefaults& defaults)
{
    return exposureTimeStringForTimeInSeconds(manualExposureTimeInSecondsFromUserDefaults(defaults));
}

double ExposureSettings::minimumExposureTime(const fnd::UserDefaults& defaults)
{
    Halcyon::CameraGetCameraInfoResponsePayload info;
    const double m = info.loadLatest() && info.minExposure.present ? info.minExposure.value : kDefaultMinimum;
    // Outside snapshot mode the floor only raises the camera's figure: a minimum of 0.001 s
    // becomes 1 s, while a minimum of 2 s stays 2 s.
    if (m < kDefaultMinimum && !SnapShotModeOptions::snapShotModeFromUserDefaults(defaults)) return kDefaultMinimum;
    return m;
}

double ExposureSettings::maximumExposureTime(const fnd::UserDefaults& defaults)
{
    // The wedge is tested first and overrides both the camera's own maximum and the snapshot mode.
    if (OnWedge()) return kWedgeMaximum;
    Halcyon::CameraGetCameraInfoResponsePayload info;
    const double m = info.loadLatest() && info.maxExposure.present ? info.maxExposure.value : kDefaultMaximum;
    // The ceiling only lowers: outside snapshot mode a camera maximum of 60 s becomes 30 s, and
    // one of 10 s stays 10 s.
    if (m > kDefaultMaximum && !SnapShotModeOptions::snapShotModeFromUserDefaults(defaults)) return kDefaultMaximum;
    return m;
}

int64_t ExposureSettings::minValueForUnits(const fnd::UserDefaults& defaults, int64_t unit)
{
    const double minimum = minimumExposureTime(defaults);
    // A limit of zero or less gives no usable range, so the smallest step is returned.
    if (maximumExposureTime(defaults) <= 0 || minimum <= 0) return 1;
    int64_t value = 1;
    if (unit == kMicroseconds)
        value = static_cast<int64_t>(std::floor(minimum / 0.000001));
    else if (unit == kMilliseconds)
        value = static_cast<int64_t>(std::floor(minimum / 0.001));
    // Seconds and minutes start at 1. For the finer units the floor can reach 0, as with a 0.0005
    // s minimum in milliseconds, and is raised to 1.
    return std::max<int64_t>(value, 1);
}

int64_t ExposureSettings::maxValueForUnits(const fnd::UserDefaults& defaults, int64_t unit)
{
    const double maximum = maximumExposureTime(defaults);
    if (maximum <= 0) return 9999;
    // On a wedge 43200 s is 720 minutes, cut to 60; the next line cuts the same maximum to 900 in
    // seconds. A 30 s maximum gives 0 minutes, which is why manualExposureTimeUnits falls back to
    // seconds in that case.
    if (unit == kMinutes) return std::min<int64_t>(static_cast<int64_t>(std::floor(maximum / 60)), 60);
    if (unit == kSeconds) return std::min<int64_t>(static_cast<int64_t>(std::floor(maximum)), 900);
    return 9999;
}

QString ExposureSettings::wedgeAlertText(const fnd::UserDefaults& defaults)
{
    return Localized("Use optional wedge for exposures over %@.")
        .replace("%@", exposureTimeStringForTimeInSeconds(maximumExposureTime(defaults)));
}

QString ExposureSettings::snapShotAlertText(const fnd::UserDefaults& defaults)
{
    return Localized("Use SnapShot mode for exposures under %@.")
        .replace("%@", exposureTimeStringForTimeInSeconds(minimumExposureTime(defaults)));
}

ExposureSettings::Clamped ExposureSettings::clampValue_forUnits(const fnd::UserDefaults& defaults, int64_t value,
                                                                int64_t unit)
{
    // The comparison is made in seconds so that one test serves all units. A value exactly at
    // either end passes unchanged. Off a wedge with a 30 s maximum, 45 s is held at 30 with the
    // wedge alert; outside snapshot mode with a 1 s minimum, 0 s is held at 1 with the snapshot
    // alert.
    const double seconds = manualExposureTimeInSecondsForUnits_andValue(unit, value);
    Clamped result;
    result.value = value;
    if (seconds > maximumExposureTime(defaults)) {
        result.limit = Limit::Maximum;
        result.value = maxValueForUnits(defaults, unit);
        // On a wedge there is no longer range to point to, so the limit is reported without an
        // alert. The minimum is treated likewise in snapshot mode.
        if (!OnWedge()) result.alert = wedgeAlertText(defaults);
    } else if (seconds < minimumExposureTime(defaults)) {
        result.limit = Limit::Minimum;
        result.value = minValueForUnits(defaults, unit);
        if (!SnapShotModeOptions::snapShotModeFromUserDefaults(defaults)) result.alert = snapShotAlertText(defaults);
    }
    return result;
}

QString ExposureSettings::unitTitle(int64_t unit)
{
    switch (unit) {
    case kMicroseconds: return Localized("Microsec");
    case kMilliseconds: return Localized("Millisec");
    case kSeconds: return Localized("Sec");
    case kMinutes: return Localized("Min");
    default: return {};
    }
}

ExposureSettings::ExposureSettings(const fnd::UserDefaults& defaults, int64_t value, int64_t unit, QWidget* parent)
    : CameraStripPanel(parent), defaults_(defaults)
{
    backButton_ = makeBackButton();
    exposureTitleLabel_ = makeLabel(Localized("Exposure"), 12);
    decreaseButton_ = makeTextButton(QStringLiteral("-1"));
    increaseButton_ = makeTextButton(QStringLiteral("+1"));
    exposureValueBox_ = new ValueBox(this);
    styleText(exposureValueBox_);
    exposureValueTextField_ = new kit::KVTextField(exposureValueBox_);
    exposureValueTextField_->setFrame(false);
    exposureValueTextField_->setAlignment(Qt::AlignCenter);
    // The validator only restricts typing to integers that fit an int; the exposure range is
    // applied when editing ends.
    exposureValueTextField_->setValidator(new QIntValidator(exposureValueTextField_));
    exposureValueTextField_->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    styleText(exposureValueTextField_, 16);
    unitsButton_ = makeTextButton(unitTitle(kSeconds));
    unitsButton_->setAccessibleName(QStringLiteral("Units"));
    auto* boxRow = new QHBoxLayout(exposureValueBox_);
    boxRow->setContentsMargins(8, 2, 8, 2);
    boxRow->addWidget(exposureValueTextField_, 1);
    boxRow->addWidget(unitsButton_);
    exposureValueBox_->setMinimumWidth(150);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 16, 8);
    row->addWidget(backButton_);
    row->addWidget(exposureTitleLabel_);
    row->addStretch(1);
    row->addWidget(decreaseButton_);
    row->addWidget(exposureValueBox_);
    row->addWidget(increaseButton_);
    row->addStretch(1);

    // Passing this as the context object makes Qt drop the connections when the panel is
    // destroyed.
    QObject::connect(backButton_, &QAbstractButton::clicked, this, [this] { backButtonTapped(); });
    QObject::connect(increaseButton_, &QAbstractButton::clicked, this, [this] { increaseButtonTapped(); });
    QObject::connect(decreaseButton_, &QAbstractButton::clicked, this, [this] { decreaseButtonTapped(); });
    QObject::connect(unitsButton_, &QAbstractButton::clicked, this, [this] { unitsButtonTapped(); });
    QObject::connect(exposureValueTextField_, &QLineEdit::editingFinished, this, [this] { textFieldDidEndEditing(); });

    hapticFeedbackGenerator_.prepare();
    // The unit goes first because the value is clamped in the current unit. No delegate is set
    // yet, so neither call reports a change, and with warnings off a value outside the range is
    // corrected without an alert.
    setUnit(unit);
    setValue_warnUser(value, false);
}

int64_t ExposureSettings::clampValueForCurrentUnits_warnUser(int64_t value, bool warn) const
{
    return clampValue_forUnits_warnUser(value, unit_, warn);
}

// Shows the alert but leaves the panel's value alone; storing the result is up to the caller.
int64_t ExposureSettings::clampValue_forUnits_warnUser(int64_t value, int64_t unit, bool warn) const
{
    const Clamped clamped = clampValue_forUnits(defaults_, value, unit);
    if (warn && !clamped.alert.isEmpty()) kit::Utility::showAlertWithMessage(clamped.alert);
    return clamped.value;
}

bool ExposureSettings::setValue_warnUser(int64_t value, bool warn)
{
    const int64_t clamped = clampValueForCurrentUnits_warnUser(value, warn);
    value_ = clamped;
    // The text is rewritten even when the number is unchanged, so a typed "007" becomes "7".
    exposureValueTextField_->setText(QString::number(clamped));
    return clamped != value;
}

// The number is kept, not the duration: 5 s becomes 5 min where the range allows it. The old
// number is clamped again in the new unit, so 500 ms switched to seconds under a 30 s maximum ends
// at 30. The delegate then receives the clamped number.
void ExposureSettings::setUnit(int64_t unit)
{
    unit_ = unit;
    const QString title = unitTitle(unit);
    // An unknown code has an empty title, and the button keeps its earlier text.
    if (!title.isEmpty()) unitsButton_->setText(title);
    setValue_warnUser(value_, false);
    if (delegate_) delegate_->exposureValueUpdated(value_);
}

void ExposureSettings::stepBy(int64_t delta)
{
    // At a 30 s maximum, +1 asks for 31, which is held at 30. The call returns true, so the error
    // haptic plays, and the delegate is still told 30.
    const bool clamped = setValue_warnUser(value_ + delta, true);
    if (delegate_) delegate_->exposureValueUpdated(value_);
    hapticFeedbackGenerator_.play(clamped ? kit::TapticEngine::Notification::NotificationType::error
                                          : kit::TapticEngine::Notification::NotificationType::success);
}

void ExposureSettings::increaseButtonTapped() { stepBy(1); }

void ExposureSettings::decreaseButtonTapped() { stepBy(-1); }

void ExposureSettings::textFieldDidEndEditing()
{
    // Text that does not parse reads as 0, which then goes through the same clamp as a typed 0 and
    // rises to the minimum.
    const int64_t typed = exposureValueTextField_->text().toLongLong();
    const bool clamped = setValue_warnUser(typed, true);
    if (delegate_) delegate_->exposureValueUpdated(value_);
    hapticFeedbackGenerator_.play(clamped ? kit::TapticEngine::Notification::NotificationType::error
                                          : kit::TapticEngine::Notification::NotificationType::success);
}

void ExposureSettings::unitsButtonTapped()
{
    // The panel does not open the selector itself; without a delegate the tap does nothing.
    if (delegate_) delegate_->displayTimeUnitSelector();
}

void ExposureSettings::backButtonTapped()
{
    if (delegate_) delegate_->backFromExposureSettings();
}

}  // namespace app
