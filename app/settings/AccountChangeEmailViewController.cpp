/*
 * Puts a label, an address field and a button into a single table row and passes the field's text
 * to the account layer. The button and the Return key both end in changeEmailTouched, so there is
 * one path for submitting.
 */
#include "AccountChangeEmailViewController.h"

#include "AppTheme.h"
#include "KVLabel.h"
#include "KVRoundedBorderedButton.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "KVTextField.h"
#include "OrbitraUserAccount.h"
#include "SettingsPages.h"
#include "User.h"
#include "Utility.h"

#include <QVBoxLayout>

namespace settings {

AccountChangeEmailViewController::AccountChangeEmailViewController(QWidget* parent) : SettingsSubviewController(parent)
{
    setObjectName("AccountChangeEmailViewController");
    setWindowTitle(L("Email"));
    auto* cell = new kit::KVTableViewCell;
    cell->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    auto* layout = new QVBoxLayout(cell->contentView());
    layout->setContentsMargins(16, 12, 16, 12);
    emailL_ = new kit::KVLabel(L("New Email"), cell->contentView());
    emailL_->setObjectName("emailL");
    emailTF_ = new kit::KVTextField(cell->contentView());
    emailTF_->setObjectName("emailTF");
    emailTF_->setPlaceholder(L("Enter email address"));
    emailTF_->setMinimumHeight(32);
    // Without a current user the field stays empty and shows its placeholder.
    const cloud::User::Ptr user = cloud::User::currentUser();
    if (user) emailTF_->setText(QString::fromStdString(user->email()));
    changeEmailBtn_ = new kit::KVRoundedBorderedButton(L("Submit New Email"), cell->contentView());
    changeEmailBtn_->setObjectName("changeEmailBtn");
    changeEmailBtn_->colors()->setThemeTitleColor(QColor(Qt::white));
    changeEmailBtn_->colors()->setThemeBackgroundColor(kit::AppTheme::controlBackgroundColor());
    changeEmailBtn_->setMinimumHeight(36);
    layout->addWidget(emailL_);
    layout->addWidget(emailTF_);
    layout->addWidget(changeEmailBtn_);
    // addCell gives the row's index, which setRowHeight needs. Of the 140, the margins take 24,
    // the field at least 32 and the button at least 36, which leaves 48 for the label and the
    // spacing.
    tableView()->setRowHeight(tableView()->addCell(cell), 140);
    kit::Utility::setUILabelsOf_textColor(this, kit::KVTableViewCell::textColor());
    connect(changeEmailBtn_, &QAbstractButton::clicked, this, [this] { changeEmailTouched(); });
    connect(emailTF_, &QLineEdit::returnPressed, this, [this] { changeEmailTouched(); });
}

void AccountChangeEmailViewController::changeEmailTouched()
{
    // The text goes over just as typed, and with a null block this page does not learn the
    // outcome.
    app::OrbitraUserAccount::setCurrentUserEmail_block(emailTF_->text().toStdString(), nullptr);
}

}  // namespace settings
