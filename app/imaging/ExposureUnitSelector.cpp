/*
 * Shows four unit buttons and lets a tap become the selection only if one step of that unit fits
 * the exposure range computed by ExposureSettings. A refused tap leaves the selection as it was;
 * an accepted one recolours the buttons and then tells the delegate. Nothing is written to the
 * settings store here.
 */
#include "ExposureUnitSelector.h"

#include "AppTheme.h"
#include "ExposureSettings.h"
#include "KVButton.h"
#include "SnapShotModeOptions.h"
#include "Utility.h"

#include <QHBoxLayout>

namespace app {

ExposureUnitSelector::UnitCheck ExposureUnitSelector::checkTimeUnits(const fnd::UserDefaults& defaults, int64_t unit)
{
    const double step = ExposureSettings::secondsPerUnit(unit);
    UnitCheck check;
    // With a 30 s maximum, minutes are refused because 60 > 30. On a wedge the maximum of 43200 s
    // exceeds every step, so the wedge alert can arise only off the wedge.
    if (step > ExposureSettings::maximumExposureTime(defaults)) {
        check.refused = true;
        check.alert = ExposureSettings::wedgeAlertText(defaults);
    } else if (step < ExposureSettings::minimumExposureTime(defaults)) {
        check.refused = true;
        // In snapshot mode there is no shorter range to suggest, so the refusal carries no alert.
        if (!SnapShotModeOptions::snapShotModeFromUserDefaults(defaults))
            check.alert = ExposureSettings::snapShotAlertText(defaults);
    }
    return check;
}

ExposureUnitSelector::ExposureUnitSelector(const fnd::UserDefaults& defaults, int64_t unit, QWidget* parent)
    : CameraStripPanel(parent), defaults_(defaults)
{
    backButton_ = makeBackButton();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 16, 8);
    row->addWidget(backButton_);
    row->addStretch(1);
    // The index is the unit code itself; the lambda copies it because the loop variable changes.
    for (int64_t code = 0; code < 4; ++code) {
        buttons_[code] = makeTextButton(ExposureSettings::unitTitle(code));
        buttons_[code]->setMinimumWidth(64);
        row->addWidget(buttons_[code]);
        QObject::connect(buttons_[code], &QAbstractButton::clicked, this, [this, code] { unitTapped(code); });
    }
    row->addStretch(1);
    QObject::connect(backButton_, &QAbstractButton::clicked, this, [this] { backButtonTapped(); });
    hapticFeedbackGenerator_.prepare();
    // Runs after the loop because it colours all four buttons. The starting unit is not checked
    // against the range.
    setValue(unit);
}

void ExposureUnitSelector::setValue(int64_t unit)
{
    value_ = unit;
    for (int64_t code = 0; code < 4; ++code)
        buttons_[code]->setTitleColor_forState(code == unit ? kit::AppTheme::themeHighlight2Color() : textColor(),
                                               kit::KVButton::ControlState::Normal);
}

void ExposureUnitSelector::applyTheme()
{
    CameraStripPanel::applyTheme();
    // The button colours are taken from the theme when set, so they are set again for the same
    // selection.
    setValue(value_);
}

bool ExposureUnitSelector::clampForTimeUnits(int64_t unit)
{
    const UnitCheck check = checkTimeUnits(defaults_, unit);
    if (!check.refused) return false;
    if (!check.alert.isEmpty()) kit::Utility::showAlertWithMessage(check.alert);
    hapticFeedbackGenerator_.play(kit::TapticEngine::Notification::NotificationType::error);
    setValue(value_);
    return true;
}

void ExposureUnitSelector::unitTapped(int64_t unit)
{
    // Tapping the unit already selected is checked too and, if accepted, reported again.
    if (clampForTimeUnits(unit)) return;
    setValue(unit);
    if (delegate_) delegate_->exposureUnitChanged(unit);
}

void ExposureUnitSelector::backButtonTapped()
{
    if (delegate_) delegate_->backFromExposureUnitSelector();
}

}  // namespace app
