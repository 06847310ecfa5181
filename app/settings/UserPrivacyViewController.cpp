/*
 * Builds the privacy page once, in the constructor: a header cell with the notice and the policy
 * button, then a row with the exclusion switch. The switch takes its starting state from the
 * profile; afterwards data flows the other way, and a toggle is written back to the profile. The
 * profile is held by reference, so it must outlive the page.
 */
#include "UserPrivacyViewController.h"

#include "AccountScreens.h"
#include "AppTheme.h"
#include "KVButton.h"
#include "KVLabel.h"
#include "KVSwitch.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "RemoteConfig.h"
#include "SettingsPages.h"
#include "SwitchedTableViewCell.h"
#include "UserProfile.h"
#include "Utility.h"

#include <QVBoxLayout>

namespace settings {

UserPrivacyViewController::UserPrivacyViewController(app::UserProfile& profile, QWidget* parent)
    : SettingsSubviewController(parent), profile_(profile)
{
    setObjectName("UserPrivacyViewController");
    setWindowTitle(L("Privacy"));
    kit::KVTableView* table = tableView();
    table->setShowGrid(false);

    // The section's header: the notice and the policy link.
    auto* header = new kit::KVTableViewCell;
    header->setObjectName("privacyNoticeHeaderView");
    header->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    privacyNoticeHeaderView_ = header;
    auto* layout = new QVBoxLayout(header->contentView());
    layout->setContentsMargins(16, 12, 16, 8);
    privacyNoticeText_ = new kit::KVLabel(
        L("We take your privacy seriously. All shared observing data is completely anonymous and statistical in "
          "nature. Coview only records what you're looking at (not where or who you are). If you would like even "
          "this anonymous data excluded from our Coview statistics, you may do so below."),
        header->contentView());
    privacyNoticeText_->setObjectName("privacyNoticeText");
    privacyNoticeText_->setWordWrap(true);
    privacyPolicyButton_ = new kit::KVButton(L("( %1 )").arg(L("Privacy Policy")), header->contentView());
    privacyPolicyButton_->setObjectName("privacyPolicyButton");
    privacyPolicyButton_->colors()->setThemeTitleColor(kit::AppTheme::themeHighlight2Color());
    privacyPolicyButton_->setMinimumHeight(28);
    layout->addWidget(privacyNoticeText_);
    layout->addWidget(privacyPolicyButton_, 0, Qt::AlignHCenter);
    // What addCell returns identifies the row just added, so the header gets its height of 150
    // without counting rows.
    table->setRowHeight(table->addCell(header), 150);

    // The state is set here, before the toggled signal is connected below, so building the page
    // writes nothing back to the profile.
    excludeFromStatisticsCell_ = kit::SwitchedTableViewCell::cellWithText_state(L("Exclude My Observing From Coview"),
                                                                                profile_.getExcludeFromStatistics());
    excludeFromStatisticsCell_->setObjectName("excludeFromStatisticsCell");
    excludeFromStatisticsCell_->colorize();
    table->addCell(excludeFromStatisticsCell_);
    kit::Utility::setUILabelsOf_textColor(header, kit::KVTableViewCell::textColor());
    // With this as the context object, Qt drops the connection when the page is destroyed, so the
    // lambda cannot run on a dead page.
    connect(excludeFromStatisticsCell_->onOffSwitch(), &QAbstractButton::toggled, this,
            [this] { excludeFromStatisticsToggled(); });
    connect(privacyPolicyButton_, &QAbstractButton::clicked, this, [this] { privacyPolicyButtonTapped(); });
}

void UserPrivacyViewController::excludeFromStatisticsToggled()
{
    // Takes the state from the cell, not from the signal's argument, so a direct call stores
    // whatever the switch shows.
    profile_.setExcludeFromStatistics(excludeFromStatisticsCell_->checked());
}

void UserPrivacyViewController::privacyPolicyButtonTapped()
{
    // The address is looked up at each tap, not kept from construction.
    OpenAccountURL(app::RemoteConfig::getPrivacyPolicyURL(profile_.defaults()));
}

}  // namespace settings
