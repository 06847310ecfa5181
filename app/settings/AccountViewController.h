// The account page: the state of the cloud account in use and the account actions that need no
// page of their own. An account that is not signed up (the automatic account every installation
// gets) sees the sign-up form; a signed-up one its e-mail address (changed on its own page),
// whether the address is verified, its screen and real names (their own page) and a button that
// re-sends the verification mail. Both can log in to another account, delete the account with all
// its data, and open the privacy policy, the terms of service and the web portal.
//
// While a signed-up account is not verified, the page fetches the user every 10 seconds (a timer
// on the main run loop) and changes by itself, with a cross-dissolve, once the address is
// confirmed from the mail. Offline, network actions only say that they need the internet.
#pragma once

#include "SettingsSubviewController.h"

#include "Error.h"

#include <QString>

#include <memory>

class QLineEdit;

namespace app {
class UserProfile;
}

namespace fnd {
class Timer;
class UserDefaults;
}  // namespace fnd

namespace kit {
class KVButton;
class KVLabel;
class KVRoundedBorderedButton;
class KVTableViewCell;
class KVTextField;
}  // namespace kit

namespace settings {

class AccountViewController : public SettingsSubviewController {
public:
    static constexpr double kRefreshInterval = 10;
    static constexpr double kCrossDissolveSeconds = 0.5;

    // The account of the user's profile; the settings store keeps the backup switch.
    AccountViewController(app::UserProfile& profile, fnd::UserDefaults& defaults, QWidget* parent = nullptr);
    ~AccountViewController() override;

    // An alert "No Internet" with the message and one "Ok" that closes it.
    static void alertNeedsConnectivity(const QString& message);
    // Opens the web portal (with the account's address for a signed-up account), or offers the
    // sign-up first (on the profile and store given).
    static void goToWebPortal(app::UserProfile& profile, fnd::UserDefaults& defaults);
    // True while an account page is on screen.
    static bool accountViewControllerIsActive();

    void signUpBtnTouched();
    void resendVerificationEmailTouched();
    void switchAccountTouched();
    void deleteAccountButtonTouched();
    void privacyPolicyButtonTapped();
    void eulaButtonTapped();
    void launchLoginController();
    // Shows the user's identifier, then (online, not yet verified) fetches the user and compares.
    void checkForAccountChanges();
    // Reloads the table with a cross-dissolve when the signed-up or verified state changed, and
    // runs the poll timer exactly while a signed-up account is not verified.
    void monitorAccountChanges();
    void deleteCurrentParseUserAccountWithConfirmations();
    void confirmIfMultipleClientApplicationsAnd_DELETE_ACCOUNT();
    void warnAccountDeletionSuccess();
    void warnAccountDeletionFailedWithError(const fnd::Error* error);
    // The multiple-applications message for the clients and the account's name (the clients
    // without the application family's identifier prefixes).
    static QString multipleApplicationsMessage(const std::vector<std::string>& clients, const QString& accountName);

    // Done while a sign-up field is being edited only ends the editing.
    void doneClicked_withCompletion(std::function<void()> completion) override;

    // The table as shown: section 0 depends on the account, section 1 is the log-in row.
    void reloadData();
    int numberOfRowsInSection(int section) const;
    QString sectionTitle(int section) const;
    // The cell of a visible row (section 0 or 1, counted among the visible rows).
    kit::KVTableViewCell* cellAt(int section, int row) const;
    void selectRow(int section, int row);

    bool showingSignedUp() const { return showingSignedUp_; }
    bool showingVerified() const { return showingVerified_; }
    bool polling() const { return refreshUserTimer_ != nullptr; }
    // The fetches the poll started (for tests).
    int fetchCount() const { return fetches_; }

    kit::KVLabel* descriptionL() const { return descriptionL_; }
    kit::KVTextField* emailTF() const { return emailTF_; }
    kit::KVTextField* passwordTF() const { return passwordTF_; }
    kit::KVTextField* passwordConfirmTF() const { return passwordConfirmTF_; }
    kit::KVRoundedBorderedButton* signUpBtn() const { return signUpBtn_; }
    kit::KVRoundedBorderedButton* resendVerificationBtn() const { return resendVerificationBtn_; }
    kit::KVRoundedBorderedButton* deleteAccountBtn() const { return deleteAccountBtn_; }
    kit::KVRoundedBorderedButton* switchAccountBtn() const { return switchAccountBtn_; }
    kit::KVButton* privacyPolicyButton() const { return privacyPolicyButton_; }
    kit::KVButton* eulaButton() const { return eulaButton_; }
    kit::KVButton* webPortalButton() const { return webPortalButton_; }
    kit::KVLabel* userIDLabel() const { return userIDLabel_; }

protected:
    void viewWillAppear() override;
    void viewWillDisappear() override;
    // Keeps activeTextField: the sign-up field being edited.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        int tableRow;
        kit::KVTableViewCell* cell;
        int section;
    };
    kit::KVTableViewCell* addRow(QWidget* content, int height, int section);
    kit::KVTableViewCell* addInfoRow(const char* title);
    void stopTimer();
    void elideEmail();
    void crossDissolve();
    std::vector<const Row*> visibleRows(int section) const;
    bool rowVisible(const Row& row, bool signedUp) const;

    app::UserProfile& profile_;
    fnd::UserDefaults& defaults_;
    bool showingSignedUp_ = false;
    bool showingVerified_ = false;
    std::shared_ptr<fnd::Timer> refreshUserTimer_;
    QLineEdit* activeTextField_ = nullptr;
    int fetches_ = 0;
    bool active_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    int header0_ = -1, header1_ = -1;
    std::vector<Row> rows_;
    kit::KVTableViewCell* signUpCell_ = nullptr;
    kit::KVTableViewCell* emailRow_ = nullptr;
    kit::KVTableViewCell* verifiedRow_ = nullptr;
    kit::KVTableViewCell* namesRow_ = nullptr;
    kit::KVTableViewCell* verificationEmailCell_ = nullptr;
    kit::KVTableViewCell* deleteAccountCell_ = nullptr;
    kit::KVTableViewCell* accountFooterCell_ = nullptr;
    kit::KVTableViewCell* switchUserCell_ = nullptr;
    kit::KVLabel* descriptionL_ = nullptr;
    kit::KVTextField* emailTF_ = nullptr;
    kit::KVTextField* passwordTF_ = nullptr;
    kit::KVTextField* passwordConfirmTF_ = nullptr;
    kit::KVRoundedBorderedButton* signUpBtn_ = nullptr;
    kit::KVRoundedBorderedButton* resendVerificationBtn_ = nullptr;
    kit::KVRoundedBorderedButton* deleteAccountBtn_ = nullptr;
    kit::KVRoundedBorderedButton* switchAccountBtn_ = nullptr;
    kit::KVButton* privacyPolicyButton_ = nullptr;
    kit::KVButton* eulaButton_ = nullptr;
    kit::KVButton* webPortalButton_ = nullptr;
    kit::KVLabel* userIDLabel_ = nullptr;
    QWidget* separatorView_ = nullptr;
};

}  // namespace settings
