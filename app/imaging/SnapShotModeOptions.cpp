/*
 * Reads and writes the snapshot flag in a settings store and builds the panel that shows it as a
 * switch. The static functions work on the store alone, while the panel never touches it: the
 * caller reads the flag first, passes it to the constructor, and hears of taps through the
 * delegate.
 */
#include "SnapShotModeOptions.h"

#include "KVButton.h"
#include "KVLabel.h"
#include "KVSwitch.h"
#include "Localized.h"
#include "UserDefaults.h"

#include <QHBoxLayout>

namespace app {

bool SnapShotModeOptions::snapShotModeFromUserDefaults(const fnd::UserDefaults& defaults)
{
    // A key that was never written counts as off here, whatever boolForKey would make of a missing
    // value.
    if (defaults.objectForKey(kSnapShotModeKey).is_null()) return false;
    return defaults.boolForKey(kSnapShotModeKey);
}

void SnapShotModeOptions::enableSnapShotMode(fnd::UserDefaults& defaults)
{
    defaults.setBool(kSnapShotModeKey, true);
    defaults.synchronize();
}

void SnapShotModeOptions::disableSnapShotMode(fnd::UserDefaults& defaults)
{
    defaults.setBool(kSnapShotModeKey, false);
    defaults.synchronize();
}

SnapShotModeOptions::SnapShotModeOptions(bool value, QWidget* parent) : CameraStripPanel(parent)
{
    backButton_ = makeBackButton();
    snapShotModeLabel_ = makeLabel(Localized("SnapShot Mode"), 14);
    snapShotModeSwitch_ = new kit::KVSwitch(this);
    snapShotModeSwitch_->setAccessibleName(Localized("SnapShot Mode"));
    snapShotModeSwitch_->setOn(value);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 16, 8);
    row->addWidget(backButton_);
    row->addStretch(1);
    row->addWidget(snapShotModeLabel_);
    row->addSpacing(12);
    row->addWidget(snapShotModeSwitch_);
    row->addStretch(1);
    QObject::connect(backButton_, &QAbstractButton::clicked, this, [this] { backButtonTapped(); });
    // Qt emits clicked after the checked state has flipped, so the handler's isChecked() is
    // already the new value.
    QObject::connect(snapShotModeSwitch_, &QAbstractButton::clicked, this,
                     [this] { snapShotModeSwitchTapped(snapShotModeSwitch_); });
}

void SnapShotModeOptions::snapShotModeSwitchTapped(kit::KVSwitch* sender)
{
    // Until setDelegate is called, taps move the switch but are reported to nobody.
    if (sender && delegate_) delegate_->snapShotModeValueUpdated(sender->isChecked());
}

void SnapShotModeOptions::backButtonTapped()
{
    if (delegate_) delegate_->backFromSnapShotModeOptions();
}

}  // namespace app
