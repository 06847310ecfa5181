/*
 * Creates all rows of the account page once and afterwards only hides, shows and refills them
 * according to the current cloud user. The state last drawn is kept in showingSignedUp_ and
 * showingVerified_. When the page appears it draws directly and then may fetch the user; finished
 * fetches, sign-ups and deletions lead to monitorAccountChanges, which compares the user with that
 * state, redraws on a difference and starts or stops the poll timer. The timer leads back to
 * checkForAccountChanges, which closes the loop. Results can arrive after the page is gone, so
 * callbacks check alive_ or a QPointer before they use it.
 */
#include "AccountViewController.h"

#include "AccountChangeEmailViewController.h"
#include "AccountLoginViewController.h"
#include "AccountScreens.h"
#include "AccountUserNamesEditViewController.h"
#include "AppTheme.h"
#include "DispatchQueue.h"
#include "KVAlertController.h"
#include "KVLabel.h"
#include "KVRoundedBorderedButton.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "KVTextField.h"
#include "LoopAnimation.h"
#include "NavigationController.h"
#include "ObservingStatus.h"
#include "OrbitraUserAccount.h"
#include "RemoteConfig.h"
#include "SettingsPages.h"
#include "Timer.h"
#include "User.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "Utility.h"
#include "ZNPFObject.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace settings {

namespace {

// A count and not a flag, so that one page leaving does not hide that another is still active.
// Each page adds at most one, guarded by its active_ member.
int gActiveAccountPages = 0;

// Row heights in pixels. The button row of 56 leaves 20 around the delete button's minimum height
// of 36.
constexpr int kButtonRowHeight = 56;
constexpr int kFooterHeight = 112;
constexpr int kSectionFooterHeight = 16;

// The identifier prefixes of the application family, longest first: removed from the listed
// client applications so that short application names remain.
const char* const kApplicationFamilyPrefixes[] = {"org.zenithara.editions.", "org.zenithara."};

using app::OrbitraUserAccount;

// The user is looked up anew on each call and not cached, so a switch to another account is seen
// by the next call.
cloud::User::Ptr CurrentUser() { return cloud::User::currentUser(); }
bool SignedUp() { return OrbitraUserAccount::isSignedUp(CurrentUser().get()); }
bool Verified() { return OrbitraUserAccount::isVerified(CurrentUser().get()); }

// This and the failure alert are free functions because a deletion can finish after the page that
// started it has been destroyed.
void ShowDeletionSuccess()
{
    kit::Utility::showAlertWithTitle_message_handler(
        {}, L("You have successfully deleted your Orbitra account and all associated data."), nullptr);
}

void ShowDeletionFailure(const fnd::Error* error)
{
    const QString description = error ? QString::fromStdString(error->description()) : L("Reason is unknown");
    kit::Utility::showAlertWithTitle_message_handler(
        {},
        L("There was an error deleting your account. Please contact support and mention error message:\n\n%1")
            .arg(description),
        nullptr);
}

}  // namespace

// Rows are added from top to bottom, and rows_ remembers the table index of those that reloadData
// may hide. The section headers and the closing spacer are not in rows_, so their visibility is
// never changed here.
AccountViewController::AccountViewController(app::UserProfile& profile, fnd::UserDefaults& defaults, QWidget* parent)
    : SettingsSubviewController(parent), profile_(profile), defaults_(defaults)
{
    setObjectName("AccountViewController");
    setHelpFilename("Account Help.html");
    setWindowTitle(L("Orbitra"));
    showingSignedUp_ = SignedUp();
    showingVerified_ = Verified();
    kit::KVTableView* table = tableView();

    header0_ = table->addSectionHeader({});
    // The sign-up form.
    auto* signUpView = new QWidget;
    signUpView->setObjectName("signUpView");
    auto* form = new QVBoxLayout(signUpView);
    form->setContentsMargins(0, 8, 0, 8);
    descriptionL_ = new kit::KVLabel(
        L("Join Orbitra for free to sync your observing data to another device, or to access it from any web "
          "browser at ") +
        WebPortalDomain(defaults_) + ".");
    descriptionL_->setObjectName("descriptionL");
    descriptionL_->setWordWrap(true);
    form->addWidget(descriptionL_);
    emailTF_ = new kit::KVTextField;
    emailTF_->setObjectName("emailTF");
    emailTF_->setPlaceholder(L("Enter email address"));
    passwordTF_ = new kit::KVTextField;
    passwordTF_->setObjectName("passwordTF");
    passwordTF_->setPlaceholder(L("Password"));
    passwordConfirmTF_ = new kit::KVTextField;
    passwordConfirmTF_->setObjectName("passwordConfirmTF");
    passwordConfirmTF_->setPlaceholder(L("Confirm Password"));
    for (kit::KVTextField* field : {emailTF_, passwordTF_, passwordConfirmTF_}) {
        field->setMinimumHeight(32);
        // The filter reports focus changes to eventFilter, which keeps activeTextField_ for the
        // Done button.
        field->installEventFilter(this);
        form->addWidget(field);
    }
    passwordTF_->setEchoMode(QLineEdit::Password);
    passwordConfirmTF_->setEchoMode(QLineEdit::Password);
    signUpBtn_ = AccountFilledButton(L("Sign Up"));
    signUpBtn_->setObjectName("signUpBtn");
    form->addWidget(signUpBtn_);
    // The height is taken from the form's size hint, so this must come after the last widget has
    // been added to the form.
    signUpCell_ = addRow(signUpView, signUpView->sizeHint().height() + 24, 0);

    emailRow_ = addInfoRow("Email");
    emailRow_->setAccessoryType(kit::KVTableViewCell::kDisclosureIndicator);
    // The detail label's resize events are watched so that the address is shortened again for each
    // new width.
    emailRow_->detailTextLabel()->installEventFilter(this);
    verifiedRow_ = addInfoRow("Email Verified");
    namesRow_ = addInfoRow("Screen / Real Names");
    namesRow_->setAccessoryType(kit::KVTableViewCell::kDisclosureIndicator);

    resendVerificationBtn_ = AccountFilledButton(L("Re-Send Verification Email"));
    resendVerificationBtn_->setObjectName("resendVerificationBtn");
    verificationEmailCell_ = addRow(resendVerificationBtn_, kButtonRowHeight, 0);
    deleteAccountBtn_ = new kit::KVRoundedBorderedButton(L("Delete Account"));
    deleteAccountBtn_->setObjectName("deleteAccountBtn");
    deleteAccountBtn_->colors()->setThemeTitleColor(QColor(Qt::red));
    deleteAccountBtn_->setMinimumHeight(36);
    deleteAccountCell_ = addRow(deleteAccountBtn_, kButtonRowHeight, 0);

    // The footer of the account section: the policy links, the portal and the identifier.
    auto* footer = new QWidget;
    footer->setObjectName("accountFooterView");
    auto* grid = new QGridLayout(footer);
    grid->setContentsMargins(0, 4, 0, 4);
    privacyPolicyButton_ =
        AccountLinkButton(L("( %1 )").arg(L("Privacy Policy")), kit::AppTheme::themeHighlight2Color());
    privacyPolicyButton_->setObjectName("privacyPolicyButton");
    eulaButton_ = AccountLinkButton(L("( %1 )").arg(L("Terms of Service")), kit::AppTheme::themeHighlight2Color());
    eulaButton_->setObjectName("eulaButton");
    webPortalButton_ = AccountLinkButton(WebPortalDomain(defaults_), kit::AppTheme::themeHighlight2Color());
    webPortalButton_->setObjectName("webPortalButton");
    separatorView_ = AccountSeparator();
    userIDLabel_ = new kit::KVLabel({}, footer);
    userIDLabel_->setObjectName("userIDLabel");
    userIDLabel_->setAlignment(Qt::AlignCenter);
    userIDLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(privacyPolicyButton_, 0, 0);
    grid->addWidget(eulaButton_, 0, 1);
    grid->addWidget(webPortalButton_, 1, 0, 1, 2);
    grid->addWidget(separatorView_, 2, 0, 1, 2);
    grid->addWidget(userIDLabel_, 3, 0, 1, 2);
    // Section -1 keeps the footer out of visibleRows(0) and visibleRows(1), so it is neither
    // counted nor selectable, while rowVisible still shows it in both account states.
    accountFooterCell_ = addRow(footer, kFooterHeight, -1);

    header1_ = table->addSectionHeader({});
    switchAccountBtn_ = AccountFilledButton({});
    switchAccountBtn_->setObjectName("switchAccountBtn");
    switchUserCell_ = addRow(switchAccountBtn_, kButtonRowHeight, 1);
    // The spacer is added straight to the table and not through addRow, so a click on it matches
    // no entry in rows_ and does nothing.
    auto* spacer = new kit::KVTableViewCell;
    spacer->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    table->setRowHeight(table->addCell(spacer), kSectionFooterHeight);

    kit::Utility::setUILabelsOf_textColor(this, kit::KVTableViewCell::textColor());
    connect(emailTF_, &QLineEdit::returnPressed, this, [this] { passwordTF_->setFocus(); });
    connect(passwordTF_, &QLineEdit::returnPressed, this, [this] { passwordConfirmTF_->setFocus(); });
    connect(passwordConfirmTF_, &QLineEdit::returnPressed, this, [this] { signUpBtnTouched(); });
    connect(signUpBtn_, &QAbstractButton::clicked, this, [this] { signUpBtnTouched(); });
    connect(resendVerificationBtn_, &QAbstractButton::clicked, this, [this] { resendVerificationEmailTouched(); });
    connect(switchAccountBtn_, &QAbstractButton::clicked, this, [this] { switchAccountTouched(); });
    connect(deleteAccountBtn_, &QAbstractButton::clicked, this, [this] { deleteAccountButtonTouched(); });
    connect(privacyPolicyButton_, &QAbstractButton::clicked, this, [this] { privacyPolicyButtonTapped(); });
    connect(eulaButton_, &QAbstractButton::clicked, this, [this] { eulaButtonTapped(); });
    connect(webPortalButton_, &QAbstractButton::clicked, this, [this] { goToWebPortal(profile_, defaults_); });
    // The table reports an absolute row, but selectRow expects a section and a position among its
    // visible rows. The search translates one into the other; a row found in neither section is
    // ignored.
    table->setRowSelectedHandler([this](int tableRow) {
        for (int section = 0; section < 2; ++section) {
            const std::vector<const Row*> rows = visibleRows(section);
            for (size_t r = 0; r < rows.size(); ++r)
                if (rows[r]->tableRow == tableRow) return selectRow(section, static_cast<int>(r));
        }
    });
    // Comes last because it uses both headers, all recorded rows and the switch button, which must
    // exist by now.
    reloadData();
}

AccountViewController::~AccountViewController()
{
    *alive_ = false;
    // The timer is invalidated before the members go. Callbacks still pending hold only a weak
    // pointer to alive_, and it no longer locks once that member is destroyed.
    stopTimer();
    // Gives back the count of a page that is destroyed while active, without viewWillDisappear
    // having run.
    if (active_) --gActiveAccountPages;
}

kit::KVTableViewCell* AccountViewController::addRow(QWidget* content, int height, int section)
{
    kit::KVTableViewCell* cell = AccountWidgetRow(tableView(), {content}, height);
    // The index is taken as the last row, which holds only as long as AccountWidgetRow appends
    // exactly one row to the end of the table.
    rows_.push_back({tableView()->rowCount() - 1, cell, section});
    return cell;
}

kit::KVTableViewCell* AccountViewController::addInfoRow(const char* title)
{
    auto* cell = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Value1);
    cell->setObjectName("userAccountCell");
    cell->textLabel()->setText(L(title));
    cell->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    const int row = tableView()->addCell(cell);
    // Information rows belong to section 0 and match no special case in rowVisible, so they show
    // only for a signed-up account.
    rows_.push_back({row, cell, 0});
    return cell;
}

// The order of the tests matters: rows outside section 0 are shown in both states, then come the
// two exceptions, the delete button (both states) and the sign-up form (only before sign-up). What
// remains needs a signed-up account. Before sign-up section 0 thus has 2 rows, afterwards 5, with
// the re-send button among them whether or not the address is verified.
bool AccountViewController::rowVisible(const Row& row, bool signedUp) const
{
    if (row.section != 0) return true;
    if (row.cell == deleteAccountCell_) return true;
    if (row.cell == signUpCell_) return !signedUp;
    return signedUp;
}

// The pointers refer to elements of rows_ and would dangle if it grew. That holds because rows are
// added only in the constructor; adding one later would invalidate any result still in use.
std::vector<const AccountViewController::Row*> AccountViewController::visibleRows(int section) const
{
    const bool signedUp = SignedUp();
    std::vector<const Row*> rows;
    for (const Row& row : rows_)
        if (row.section == section && rowVisible(row, signedUp)) rows.push_back(&row);
    return rows;
}

int AccountViewController::numberOfRowsInSection(int section) const
{
    return static_cast<int>(visibleRows(section).size());
}

// A position means different cells in different states: row 1 of section 0 is the delete button
// before sign-up and the "Email Verified" row after it. A position out of range gives null.
kit::KVTableViewCell* AccountViewController::cellAt(int section, int row) const
{
    const std::vector<const Row*> rows = visibleRows(section);
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[row]->cell : nullptr;
}

QString AccountViewController::sectionTitle(int section) const
{
    const bool signedUp = SignedUp();
    if (section == 0) return L(signedUp ? "Orbitra Account" : "Sign Up For Orbitra");
    return L(signedUp ? "Switch Accounts" : "Sign In");
}

void AccountViewController::reloadData()
{
    // The user is read once, so that the row visibility and the details filled in below describe
    // the same account.
    const cloud::User::Ptr user = CurrentUser();
    const bool signedUp = OrbitraUserAccount::isSignedUp(user.get());
    kit::KVTableView* table = tableView();
    for (const Row& row : rows_) table->setRowHidden(row.tableRow, !rowVisible(row, signedUp));
    for (auto [header, section] : {std::pair{header0_, 0}, std::pair{header1_, 1}})
        table->setSectionHeaderTitle(header, sectionTitle(section));
    if (signedUp) {
        // A long address is shortened in its middle to the detail's width (whole in the tooltip).
        emailRow_->detailTextLabel()->setToolTip(QString::fromStdString(user->email()));
        // Must follow the tooltip, since elideEmail takes the full address from there.
        elideEmail();
        verifiedRow_->detailTextLabel()->setText(L(OrbitraUserAccount::isVerified(user.get()) ? "Yes" : "No"));
        std::string screenName;
        if (auto status = profile_.observingStatus()) {
            const nlohmann::json name = status->objectForKey("screenName");
            if (name.is_string()) screenName = name.get<std::string>();
        }
        namesRow_->detailTextLabel()->setText(QString::fromStdString(screenName));
    } else {
        // Connectivity is sampled only at a reload, so the fields can lag behind it. The sign-up
        // button stays enabled, and signUpBtnTouched tests again.
        const bool online = !AccountIsOffline();
        for (kit::KVTextField* field : {emailTF_, passwordTF_, passwordConfirmTF_}) field->setEnabled(online);
    }
    switchAccountBtn_->setText(L(signedUp ? "Login to Different Account" : "Login to Existing Account"));
}

bool AccountViewController::accountViewControllerIsActive() { return gActiveAccountPages > 0; }

void AccountViewController::viewWillAppear()
{
    // The test of active_ keeps a repeated call from counting this page twice.
    if (!active_) ++gActiveAccountPages;
    active_ = true;
    // The remembered state is set to what is about to be drawn, so the comparison after the fetch
    // finds only changes that came later and does not dissolve without cause.
    showingSignedUp_ = SignedUp();
    showingVerified_ = Verified();
    reloadData();
    checkForAccountChanges();
}

void AccountViewController::viewWillDisappear()
{
    stopTimer();
    // The count drops only if this page had raised it; clearing active_ afterwards keeps the
    // destructor from lowering it a second time.
    if (active_) --gActiveAccountPages;
    active_ = false;
}

void AccountViewController::elideEmail()
{
    QLabel* detail = emailRow_->detailTextLabel();
    // A width of 20 or less is taken as not laid out yet and replaced by 200: 15 gives 200, while
    // 21 is used as it is. The text is cut from the tooltip and not from the label, because a
    // label once shortened could not grow back when the row widens.
    const int width = detail->width() > 20 ? detail->width() : 200;
    detail->setText(detail->fontMetrics().elidedText(detail->toolTip(), Qt::ElideMiddle, width));
}

bool AccountViewController::eventFilter(QObject* watched, QEvent* event)
{
    // emailRow_ is still null while the constructor installs the filter on the sign-up fields,
    // hence the test before it is used.
    if (emailRow_ && watched == emailRow_->detailTextLabel() && event->type() == QEvent::Resize) elideEmail();
    // Moving from one field to the next clears the pointer on the first one's FocusOut and sets it
    // on the second one's FocusIn. If the FocusOut came later, the comparison with
    // activeTextField_ would keep it from clearing the new field.
    if (event->type() == QEvent::FocusIn) {
        activeTextField_ = qobject_cast<QLineEdit*>(watched);
    } else if (event->type() == QEvent::FocusOut && watched == activeTextField_) {
        activeTextField_ = nullptr;
    }
    // Events are only observed here; whether one is consumed is left to the base class.
    return SettingsSubviewController::eventFilter(watched, event);
}

void AccountViewController::doneClicked_withCompletion(std::function<void()> completion)
{
    if (activeTextField_) {
        activeTextField_->clearFocus();
        // clearFocus normally reaches eventFilter as a FocusOut that has already cleared the
        // pointer. This line covers the case in which no such event comes, so that the next Done
        // is not held up again.
        activeTextField_ = nullptr;
        // The completion is not called on this path; it takes a second Done to go on to the base
        // class.
        return;
    }
    SettingsSubviewController::doneClicked_withCompletion(std::move(completion));
}

void AccountViewController::stopTimer()
{
    // Invalidating comes first because reset only drops this page's reference and would not by
    // itself stop a timer that is also held elsewhere. Calling this without a timer is allowed.
    if (refreshUserTimer_) refreshUserTimer_->invalidate();
    refreshUserTimer_.reset();
}

void AccountViewController::checkForAccountChanges()
{
    const cloud::User::Ptr user = CurrentUser();
    userIDLabel_->setText(user ? QString::fromStdString(user->objectId()) : QString());
    // The identifier above is updated even when no fetch follows. Being offline only skips this
    // round: a running timer is left alone, so a later tick tries again. The test uses the
    // verified state last drawn, not the user's present one.
    if (AccountIsOffline() || showingVerified_ || !user) return;
    ++fetches_;
    // The lambda holds the user, so the object lives until the answer and can be named in the log.
    // An error is logged but does not end the round: monitorAccountChanges still runs, so a failed
    // first fetch can nevertheless start the polling.
    user->fetchInBackground(
        [this, alive = std::weak_ptr<bool>(alive_), user](const cloud::Object::Ptr&, const fnd::Error* error) {
            if (error)
                app::ZNPFObject::logError_msg_msgArg("_User", error, "Fetching user %@ for account changes",
                                                     OrbitraUserAccount::logName(user.get()));
            if (alive.lock()) monitorAccountChanges();
        });
}

void AccountViewController::monitorAccountChanges()
{
    const bool signedUp = SignedUp();
    const bool verified = Verified();
    // The new state is stored before the redraw. For example, a page showing signed up and not
    // verified that finds the address verified stores true for both, dissolves once and then stops
    // the timer below; the next call finds no difference.
    if (signedUp != showingSignedUp_ || verified != showingVerified_) {
        showingSignedUp_ = signedUp;
        showingVerified_ = verified;
        crossDissolve();
    }
    if (showingSignedUp_ && !showingVerified_) {
        // A running timer is kept, since each round of polling comes through here again and would
        // otherwise schedule one more timer.
        if (!refreshUserTimer_)
            refreshUserTimer_ = fnd::Timer::scheduledTimer(kRefreshInterval, true,
                                                           [this, alive = std::weak_ptr<bool>(alive_)](fnd::Timer&) {
                                                               if (alive.lock()) checkForAccountChanges();
                                                           });
    } else {
        stopTimer();
    }
}

void AccountViewController::crossDissolve()
{
    // The table as it was lies over the new one and fades away.
    QWidget* table = tableView();
    auto* before = new QLabel(table);
    before->setObjectName("crossDissolve");
    // The picture must be taken before reloadData changes the rows and before the label is shown,
    // or the label would be in its own picture.
    before->setPixmap(table->grab());
    before->setGeometry(table->rect());
    // Clicks pass through the fading picture to the rows beneath, which are already the new ones.
    before->setAttribute(Qt::WA_TransparentForMouseEvents);
    before->show();
    reloadData();
    // The label is a child of the table and may be destroyed with it before the fade ends; the
    // guarded pointer then turns null and the callback does nothing.
    QPointer<QLabel> overlay(before);
    kit::LoopAnimation::fade(before, 0, kCrossDissolveSeconds, [overlay] {
        if (!overlay) return;
        overlay->hide();
        overlay->deleteLater();
    });
}

void AccountViewController::selectRow(int section, int row)
{
    kit::KVTableViewCell* cell = cellAt(section, row);
    // Only the address and names rows open a page, and both need a signed-up account; any other
    // visible row falls through without effect.
    if (!cell || !SignedUp()) return;
    if (cell == emailRow_) pushPage(new AccountChangeEmailViewController);
    if (cell == namesRow_) pushPage(new AccountUserNamesEditViewController(profile_));
}

void AccountViewController::alertNeedsConnectivity(const QString& message)
{
    kit::KVAlertController* alert = kit::Utility::makeAlertWithTitle_message(L("No Internet"), message);
    kit::Utility::addCancelAlertAction_toAlert_handler(L("Ok"), alert, nullptr);
    kit::Utility::showAlert(alert);
}

void AccountViewController::signUpBtnTouched()
{
    if (AccountIsOffline()) return alertNeedsConnectivity(L("Please try again when you have internet access"));
    // The callback captures the settings store separately from the page, because the steps after a
    // success must run even if the page has been closed. The store must therefore outlive the
    // request.
    OrbitraUserAccount::signUpCurrentUserWithEmail_password_confirmation_block(
        profile_, emailTF_->text().toStdString(), passwordTF_->text().toStdString(),
        passwordConfirmTF_->text().toStdString(),
        [this, &defaults = defaults_, alive = std::weak_ptr<bool>(alive_)](bool success, const fnd::Error*) {
            if (!success) {
                // A refused sign-up took the account back to what it was, and so goes the page
                // (it may have shown the address while the server was asked).
                if (alive.lock()) monitorAccountChanges();
                return;
            }
            // The switch is written and synchronized before the synchronize timer is restarted.
            // The restart hook is optional and is skipped when none is set.
            defaults.setBool(app::UserProfile::kNoBackupKey, false);
            defaults.synchronize();
            if (const auto& restart = OrbitraUserAccount::hooks().restartPFUserSynchronizeTimer) restart();
            if (alive.lock()) {
                // The password fields keep nothing once the account has it.
                passwordTF_->clear();
                passwordConfirmTF_->clear();
                monitorAccountChanges();
            }
        });
}

void AccountViewController::resendVerificationEmailTouched()
{
    if (AccountIsOffline())
        return alertNeedsConnectivity(L("Please request a verification email when you have internet access"));
    OrbitraUserAccount::resendVerificationEmailToCurrentUser(nullptr);
}

void AccountViewController::switchAccountTouched()
{
    if (AccountIsOffline())
        return alertNeedsConnectivity(L("You can't login to another account until you have internet access"));
    launchLoginController();
}

void AccountViewController::launchLoginController() { pushPage(new AccountLoginViewController(profile_, defaults_)); }

void AccountViewController::privacyPolicyButtonTapped()
{
    OpenAccountURL(app::RemoteConfig::getPrivacyPolicyURL(defaults_));
}

void AccountViewController::eulaButtonTapped() { OpenAccountURL(TermsOfServiceURL(defaults_)); }

// Static, so it can be called without an account page. There are three outcomes: offline an alert,
// for a signed-up account the portal, otherwise an offer to sign up.
void AccountViewController::goToWebPortal(app::UserProfile& profile, fnd::UserDefaults& defaults)
{
    const QString domain = WebPortalDomain(defaults);
    if (AccountIsOffline())
        return alertNeedsConnectivity(
            QStringList{L("The"), domain, L("Website is only available when you have internet access")}.join(' '));
    if (SignedUp()) {
        OpenAccountURL(app::RemoteConfig::getWebPortalURLwithCurrentUsername(defaults, true));
        return;
    }
    kit::KVAlertController* alert = kit::Utility::makeAlertWithTitle_message(
        domain + " " + L("Website Access"), L("You must first create an account and log in before using Orbitra"));
    kit::Utility::addCancelAlertAction_toAlert_handler(L("Maybe Later"), alert, nullptr);
    // Both references are used only when the button is pressed, so the profile and the store must
    // outlive the alert.
    kit::Utility::addAlertAction_toAlert_handler(L("Let's Do It!"), alert, [&profile, &defaults] {
        AccountLoginViewController::showModalSignUp(profile, defaults);
    });
    kit::Utility::showAlert(alert);
}

void AccountViewController::deleteAccountButtonTouched()
{
    if (AccountIsOffline())
        return alertNeedsConnectivity(L("Account Deletion can only be completed when you have internet access."));
    deleteCurrentParseUserAccountWithConfirmations();
}

// The first of up to two confirmations; nothing is deleted here. Connectivity is tested in
// deleteAccountButtonTouched, so a direct caller bypasses that test.
void AccountViewController::deleteCurrentParseUserAccountWithConfirmations()
{
    kit::KVAlertController* alert = kit::Utility::makeAlertWithTitle_message(
        L("Delete Account and Observing Data?"),
        L("Deleting your account will PERMANENTLY delete ALL of your observing data for this account on all of your "
          "Orbitra enabled applications including our servers.\n\nAre you sure you want to delete?"));
    kit::Utility::addCancelAlertAction_toAlert_handler(L("Cancel"), alert, nullptr);
    QPointer<AccountViewController> self(this);
    // The next confirmation comes once this alert has closed.
    kit::Utility::addDestructiveAlertAction_toAlert_handler(L("DELETE ACCOUNT AND DATA"), alert, [self] {
        // The queued block checks the page again: if it was destroyed in the meantime, the chain
        // ends and nothing is deleted.
        fnd::DispatchQueue::main().async([self] {
            if (self) self->confirmIfMultipleClientApplicationsAnd_DELETE_ACCOUNT();
        });
    });
    kit::Utility::showAlert(alert);
}

QString AccountViewController::multipleApplicationsMessage(const std::vector<std::string>& clients,
                                                           const QString& accountName)
{
    QStringList names;
    for (const std::string& client : clients) names << QString::fromStdString(client);
    QString joined = names.join(",\n\n");
    // The longer prefix has to go first. If the shorter one were removed first, a client with the
    // long prefix and the name "alpha" would be left as "editions.alpha", and the long prefix
    // would no longer match. Each pass removes all occurrences in the joined text.
    for (const char* prefix : kApplicationFamilyPrefixes) joined.remove(QString::fromUtf8(prefix));
    // The count fills %1 first. The name and the list then go in together, so a percent sign with
    // a digit inside the account name is not mistaken for a place marker.
    return L("We have detected %1 Orbitra-enabled applications that have previously accessed this account "
             "(%2):\n\n %3\n\n All applications currently logged into this Orbitra account will lose ALL of "
             "their data.")
        .arg(clients.size())
        .arg(accountName, joined);
}

void AccountViewController::confirmIfMultipleClientApplicationsAnd_DELETE_ACCOUNT()
{
    QPointer<AccountViewController> self(this);
    // The lambda is run at once or handed to the alert and run later, so it holds the page through
    // a guarded pointer and the profile by reference. The profile must outlive the deletion.
    auto deleteAccount = [self, &profile = profile_] {
        ShowAccountActivity(true);
        OrbitraUserAccount::deleteCurrentUserAndAllData_DESTRUCTIVE(profile,
                                                                    [self](bool success, const fnd::Error* error) {
                                                                        // The activity display ends on success and failure
                                                                        // alike. The page, if it still exists, is brought up
                                                                        // to date before the result alert, which appears
                                                                        // with or without it.
                                                                        ShowAccountActivity(false);
                                                                        if (self) self->monitorAccountChanges();
                                                                        if (success) {
                                                                            ShowDeletionSuccess();
                                                                        } else {
                                                                            ShowDeletionFailure(error);
                                                                        }
                                                                    });
    };
    const std::optional<std::vector<std::string>> clients = profile_.getClientsArray();
    // With no client list, or one of 0 or 1 entries, the first confirmation is enough and the
    // deletion starts immediately. From 2 clients on, the second alert must be accepted.
    if (!clients || clients->size() < 2) return deleteAccount();
    const cloud::User::Ptr user = CurrentUser();
    // An account that is not signed up is named by its identifier in the message, the same value
    // that userIDLabel_ shows.
    const std::string name = SignedUp() ? user->email() : user->objectId();
    kit::KVAlertController* alert = kit::Utility::makeAlertWithTitle_message(
        L("Multiple Applications Detected!"), multipleApplicationsMessage(*clients, QString::fromStdString(name)));
    kit::Utility::addCancelAlertAction_toAlert_handler(L("Cancel"), alert, nullptr);
    kit::Utility::addDestructiveAlertAction_toAlert_handler(L("Delete For All"), alert, deleteAccount);
    kit::Utility::showAlert(alert);
}

// This and the next method give callers that have a page the same alerts as the deletion callback,
// which uses the free functions directly because it may run without one.
void AccountViewController::warnAccountDeletionSuccess() { ShowDeletionSuccess(); }

void AccountViewController::warnAccountDeletionFailedWithError(const fnd::Error* error) { ShowDeletionFailure(error); }

}  // namespace settings
