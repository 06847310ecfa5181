// The privacy page: a notice on what the observers' statistics (Coview) record, the switch that
// keeps the user's observing out of them (stored in the client-info record; without one nothing
// is stored), and the privacy policy, opened in the desktop's browser.
#pragma once

#include "SettingsSubviewController.h"

namespace kit {
class KVButton;
class KVLabel;
class SwitchedTableViewCell;
}  // namespace kit

namespace app {
class UserProfile;
}

namespace settings {

class UserPrivacyViewController : public SettingsSubviewController {
public:
    // The switch reads and writes the profile's choice.
    explicit UserPrivacyViewController(app::UserProfile& profile, QWidget* parent = nullptr);

    void excludeFromStatisticsToggled();
    void privacyPolicyButtonTapped();

    kit::SwitchedTableViewCell* excludeFromStatisticsCell() const { return excludeFromStatisticsCell_; }
    QWidget* privacyNoticeHeaderView() const { return privacyNoticeHeaderView_; }
    kit::KVLabel* privacyNoticeText() const { return privacyNoticeText_; }
    kit::KVButton* privacyPolicyButton() const { return privacyPolicyButton_; }

private:
    app::UserProfile& profile_;
    kit::SwitchedTableViewCell* excludeFromStatisticsCell_;
    QWidget* privacyNoticeHeaderView_;
    kit::KVLabel* privacyNoticeText_;
    kit::KVButton* privacyPolicyButton_;
};

}  // namespace settings
