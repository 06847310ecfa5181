// The log-in screen of an existing e-mail account. Pushed by the account page it offers the
// log-in and the password-reset mail (one section); presented on its own by the automatic log-in
// (an e-mail account that must sign in again: its address filled in, "Please Log In") it also
// offers a new account or going on without logging in (two sections) and has no Done. While any
// log-in screen shows, the automatic log-in and the synchronisation stand still. The class also
// presents the account page for signing up.
#pragma once

#include "SettingsSubviewController.h"

#include <QString>

class QLineEdit;
class QAbstractButton;

namespace app {
class UserProfile;
}

namespace fnd {
class UserDefaults;
}

namespace kit {
class KVButton;
class KVLabel;
class KVNavigationController;
class KVTableViewCell;
class KVTextField;
}  // namespace kit

namespace settings {

class AccountLoginViewController : public SettingsSubviewController {
public:
    // Logs in to the account of the user's profile; a log-in switches the backup back on in the
    // settings store. No e-mail keeps the field empty; no message leaves the status line empty.
    AccountLoginViewController(app::UserProfile& profile, fnd::UserDefaults& defaults, const QString& email = {},
                               const QString& message = {}, QWidget* parent = nullptr);

    // Presents a new log-in screen on its own (modal dismissal) over the front window.
    static AccountLoginViewController* showModalLogIn_andMsg(app::UserProfile& profile, fnd::UserDefaults& defaults,
                                                             const QString& email, const QString& message);
    // Presents the account page on its own for signing up; nothing while an account page shows.
    static void showModalSignUp(app::UserProfile& profile, fnd::UserDefaults& defaults);
    // Pushes a new account page for signing up; nothing while an account page shows.
    static void showModalSignUpWithNavigationController_animate(app::UserProfile& profile, fnd::UserDefaults& defaults,
                                                                QWidget* navigationController, bool animate);
    // True while a log-in screen is on screen.
    static bool loginViewControllerIsActive();

    void logInBtnTouched();
    void forgotPasswordBtnTouched();
    void continueBtnTouched();
    void signUpBtnTouched();

    // The table's sections as shown: 1 pushed, 2 on its own.
    int numberOfSections() const;
    int numberOfRowsInSection(int section) const;

    kit::KVLabel* errorL() const { return errorL_; }
    kit::KVTextField* emailTF() const { return emailTF_; }
    kit::KVTextField* passwordTF() const { return passwordTF_; }
    kit::KVButton* logInBtn() const { return logInBtn_; }
    kit::KVButton* passwordForgottenBtn() const { return passwordForgottenBtn_; }
    kit::KVButton* continueBtn() const { return continueBtn_; }
    kit::KVButton* signUpBtn() const { return signUpBtn_; }

protected:
    void viewWillAppear() override;
    void viewWillDisappear() override;

private:
    kit::KVTableViewCell* addRow(QWidget* content, int height);
    void showSections();
    // Leaves the screen after a log-in: closes it on its own, pops it when pushed.
    void leave();

    kit::KVLabel* errorL_;
    kit::KVTextField* emailTF_;
    kit::KVTextField* passwordTF_;
    kit::KVButton* logInBtn_;
    kit::KVButton* passwordForgottenBtn_;
    kit::KVButton* continueBtn_;
    kit::KVButton* signUpBtn_;
    QWidget* separatorView_;
    // The table rows of the second section (create, continue and their separator).
    std::vector<int> secondSectionRows_;
    app::UserProfile& profile_;
    fnd::UserDefaults& defaults_;
    bool active_ = false;
};

}  // namespace settings
