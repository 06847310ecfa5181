/*
 * Builds the log-in form as table rows, sends its actions to the account layer and leaves the
 * screen in the way it was shown. modalDismiss decides both the visible rows and the way out;
 * showModalLogIn_andMsg sets it after construction, so the rows are settled again in
 * viewWillAppear. Appearing and disappearing screens keep a shared count that
 * loginViewControllerIsActive reads. Answers from the account layer may come after the screen has
 * gone, so their callbacks refer to the profile and the settings store directly, and both must
 * outlive them.
 */
#include "AccountLoginViewController.h"

#include "AccountScreens.h"
#include "AccountViewController.h"
#include "AppTheme.h"
#include "DispatchQueue.h"
#include "KVAlertController.h"
#include "KVButton.h"
#include "KVLabel.h"
#include "KVNavigationController.h"
#include "KVRoundedBorderedButton.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "KVTextField.h"
#include "NavigationController.h"
#include "OrbitraUserAccount.h"
#include "SettingsPages.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "Utility.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPointer>

namespace settings {

namespace {

// Log-in screens on screen (a pushed one may sit under a modal one).
int gActiveLoginScreens = 0;

constexpr int kMessageHeight = 44;
constexpr int kFieldHeight = 52;
constexpr int kButtonHeight = 48;
constexpr int kSeparatorHeight = 24;
const QSize kModalSize(420, 520);

// A new opaque account (the anonymous one converted in place), then the end of a log-in.
void StartNewAccount(app::UserProfile& profile, std::function<void()> then)
{
    // The outcome is not looked at: the log-in is ended and then is called whether or not the
    // account could be made. An empty then is skipped.
    app::OrbitraUserAccount::createOrConvertAnonymousUserToOpaqueUser(
        profile, [then = std::move(then)](bool, const fnd::Error*) {
            app::OrbitraUserAccount::loginFinish();
            if (then) then();
        });
}

}  // namespace

AccountLoginViewController::AccountLoginViewController(app::UserProfile& profile, fnd::UserDefaults& defaults,
                                                       const QString& email, const QString& message, QWidget* parent)
    : SettingsSubviewController(parent), profile_(profile), defaults_(defaults)
{
    setObjectName("AccountLoginViewController");
    setWindowTitle(L("Log In"));
    // No Done: the screen is left by logging in, by its other actions or by going back.
    setWantsDone(false);

    // Without a message the status line stays empty until there is something to say.
    errorL_ = new kit::KVLabel(message);
    errorL_->setObjectName("errorL");
    errorL_->setAlignment(Qt::AlignCenter);
    errorL_->setWordWrap(true);
    emailTF_ = new kit::KVTextField;
    emailTF_->setObjectName("emailTF");
    emailTF_->setPlaceholder(L("Enter email address"));
    if (!email.isEmpty()) emailTF_->setText(email);
    passwordTF_ = new kit::KVTextField;
    passwordTF_->setObjectName("passwordTF");
    passwordTF_->setPlaceholder(L("Password"));
    passwordTF_->setEchoMode(QLineEdit::Password);
    logInBtn_ = AccountFilledButton(L("Log In"));
    logInBtn_->setObjectName("logInBtn");
    passwordForgottenBtn_ = AccountLinkButton(L("Forgot Password?"), kit::AppTheme::themeHighlightColor());
    passwordForgottenBtn_->setObjectName("passwordForgottenBtn");
    continueBtn_ = AccountLinkButton(L("Continue without Logging In"), kit::AppTheme::themeHighlightColor());
    continueBtn_->setObjectName("continueBtn");
    signUpBtn_ = AccountLinkButton(L("Create a New Account"), kit::AppTheme::themeHighlightColor());
    signUpBtn_->setObjectName("signUpBtn");
    separatorView_ = AccountSeparator();

    kit::KVTableViewCell* msgCell = addRow(errorL_, kMessageHeight);
    kit::KVTableViewCell* emailCell = addRow(emailTF_, kFieldHeight);
    kit::KVTableViewCell* passwordCell = addRow(passwordTF_, kFieldHeight);
    addRow(logInBtn_, kButtonHeight);
    addRow(passwordForgottenBtn_, kButtonHeight);
    // The rows with the message and the two fields take the background of the view; the button
    // rows keep their own.
    for (kit::KVTableViewCell* cell : {msgCell, emailCell, passwordCell})
        cell->setBackgroundColor(kit::AppTheme::viewBackgroundColor());
    // The rows from here on form the second section and must stay the last ones added, because the
    // loop below records everything up to the end. Starting from an empty table, first is 5 and
    // the list gets 5, 6 and 7.
    const int first = tableView()->rowCount();
    addRow(separatorView_, kSeparatorHeight);
    addRow(signUpBtn_, kButtonHeight);
    addRow(continueBtn_, kButtonHeight);
    for (int row = first; row < tableView()->rowCount(); ++row) secondSectionRows_.push_back(row);
    kit::Utility::setUILabelsOf_textColor(this, kit::KVTableViewCell::textColor());

    // Return: from the e-mail to the password, from the password to the log-in.
    connect(emailTF_, &QLineEdit::returnPressed, this, [this] { passwordTF_->setFocus(); });
    connect(passwordTF_, &QLineEdit::returnPressed, this, [this] { logInBtnTouched(); });
    connect(logInBtn_, &QAbstractButton::clicked, this, [this] { logInBtnTouched(); });
    connect(passwordForgottenBtn_, &QAbstractButton::clicked, this, [this] { forgotPasswordBtnTouched(); });
    connect(continueBtn_, &QAbstractButton::clicked, this, [this] { continueBtnTouched(); });
    connect(signUpBtn_, &QAbstractButton::clicked, this, [this] { signUpBtnTouched(); });
    // A presenter has had no chance to call setModalDismiss yet, so this is only a first setting
    // that viewWillAppear repeats.
    showSections();
}

kit::KVTableViewCell* AccountLoginViewController::addRow(QWidget* content, int height)
{
    return AccountWidgetRow(tableView(), {content}, height);
}

void AccountLoginViewController::showSections()
{
    // The rows are hidden, not removed, so the recorded indices stay valid whichever way the
    // screen is shown.
    for (int row : secondSectionRows_) tableView()->setRowHidden(row, !modalDismiss());
}

int AccountLoginViewController::numberOfSections() const { return modalDismiss() ? 2 : 1; }

int AccountLoginViewController::numberOfRowsInSection(int section) const
{
    // With eight rows in the table and three recorded for the second section, section 0 has 5.
    if (section == 0) return tableView()->rowCount() - static_cast<int>(secondSectionRows_.size());
    // Section 1 of a pushed screen, and any section number other than 0 and 1, has no rows.
    return section == 1 && modalDismiss() ? static_cast<int>(secondSectionRows_.size()) : 0;
}

// A count and not a flag: with two screens showing, the end of one takes it from 2 to 1 and the
// answer stays true.
bool AccountLoginViewController::loginViewControllerIsActive() { return gActiveLoginScreens > 0; }

void AccountLoginViewController::viewWillAppear()
{
    showSections();
    // active_ notes that this screen is already counted, so appearing twice in a row adds it once.
    if (!active_) ++gActiveLoginScreens;
    active_ = true;
}

void AccountLoginViewController::viewWillDisappear()
{
    // Takes off only what this screen added; a second disappearance in a row leaves the count of
    // the other screens alone.
    if (active_) --gActiveLoginScreens;
    active_ = false;
}

void AccountLoginViewController::logInBtnTouched()
{
    // The pointer turns null if the screen is deleted before the answer comes. A successful log-in
    // then still updates the settings and is finished, and only leave() is skipped.
    QPointer<AccountLoginViewController> self(this);
    app::OrbitraUserAccount::logInWithEmail_password_block(
        profile_, emailTF_->text().toStdString(), passwordTF_->text().toStdString(),
        [self, &defaults = defaults_](bool success, const fnd::Error*) {
            // After a failure the screen stays open with the typed text in place, ready for
            // another try.
            if (!success) return;
            // A log-in switches the backup back on.
            defaults.setBool(app::UserProfile::kNoBackupKey, false);
            defaults.synchronize();
            app::OrbitraUserAccount::loginFinish();
            if (self) self->leave();
        });
}

void AccountLoginViewController::leave()
{
    if (modalDismiss()) {
        doneClicked();
        return;
    }
    // Pops only while this screen is on top. The log-in answers later, and if another page lies
    // above by then, popping would remove that page instead.
    if (auto* stack = dynamic_cast<ui::NavigationController*>(navigationStack());
        stack && stack->topViewController() == this)
        stack->popViewController();
}

void AccountLoginViewController::forgotPasswordBtnTouched()
{
    // Takes the address from the log-in field, so it must be filled in there before asking for the
    // mail.
    app::OrbitraUserAccount::sendForgotPasswordEmail_block(emailTF_->text().toStdString(), nullptr);
}

void AccountLoginViewController::continueBtnTouched()
{
    kit::KVAlertController* alert = kit::Utility::makeAlertWithTitle_message(
        L("No Data Access"), L("You will not be able to access your existing data until you log in."));
    // This choice has no handler, so the log-in form is left as it was.
    kit::Utility::addAlertAction_toAlert_handler(L("Log In Now"), alert, nullptr);
    QPointer<AccountLoginViewController> self(this);
    // Once the alert has closed: closing the screen takes the alert's window with it.
    kit::Utility::addAlertAction_toAlert_handler(L("Log In Later"), alert, [self, &profile = profile_] {
        // self is tested when the queued block runs, as the screen may have gone since the choice
        // was made. The new account is started in either case.
        fnd::DispatchQueue::main().async([self, &profile] {
            if (self) self->doneClicked();
            StartNewAccount(profile, nullptr);
        });
    });
    kit::Utility::showAlert(alert);
}

void AccountLoginViewController::signUpBtnTouched()
{
    doneClicked();
    // The sign-up page is presented only after the account layer has answered. The callback binds
    // to the profile and the store themselves, not to this screen, which has already been told to
    // close.
    StartNewAccount(profile_, [&profile = profile_, &defaults = defaults_] { showModalSignUp(profile, defaults); });
}

AccountLoginViewController* AccountLoginViewController::showModalLogIn_andMsg(app::UserProfile& profile,
                                                                              fnd::UserDefaults& defaults,
                                                                              const QString& email,
                                                                              const QString& message)
{
    auto* screen = new AccountLoginViewController(profile, defaults, email, message);
    // Must come before presenting, so that viewWillAppear finds the mode set and shows the second
    // section.
    screen->setModalDismiss(true);
    kit::KVNavigationController::presentModally(screen, kit::Utility::topMostController(), "accountLogIn", nullptr,
                                                kModalSize);
    return screen;
}

void AccountLoginViewController::showModalSignUp(app::UserProfile& profile, fnd::UserDefaults& defaults)
{
    // Checked before anything is created, so a repeated request neither stacks a second account
    // page nor leaves one without an owner.
    if (AccountViewController::accountViewControllerIsActive()) return;
    auto* page = new AccountViewController(profile, defaults);
    page->setModalDismiss(true);
    kit::KVNavigationController::presentModally(page, kit::Utility::topMostController(), "accountSignUp", nullptr,
                                                QSize(480, 640));
}

void AccountLoginViewController::showModalSignUpWithNavigationController_animate(app::UserProfile& profile,
                                                                                 fnd::UserDefaults& defaults,
                                                                                 QWidget* navigationController,
                                                                                 bool /*animate*/)
{
    if (AccountViewController::accountViewControllerIsActive()) return;
    auto* stack = dynamic_cast<ui::NavigationController*>(navigationController);
    // A null widget or one of another type ends the call before a page is made.
    if (!stack) return;
    auto* page = new AccountViewController(profile, defaults);
    page->setModalDismiss(true);
    stack->pushViewController(page);
}

}  // namespace settings
