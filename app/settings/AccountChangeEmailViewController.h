// The page that changes the account's e-mail address: the current address in a field and a
// submit button. The account layer checks, saves and reports the change in its own alerts; the
// page stays as it is.
#pragma once

#include "SettingsSubviewController.h"

namespace kit {
class KVLabel;
class KVRoundedBorderedButton;
class KVTextField;
}  // namespace kit

namespace settings {

class AccountChangeEmailViewController : public SettingsSubviewController {
public:
    explicit AccountChangeEmailViewController(QWidget* parent = nullptr);

    void changeEmailTouched();

    kit::KVLabel* emailL() const { return emailL_; }
    kit::KVTextField* emailTF() const { return emailTF_; }
    kit::KVRoundedBorderedButton* changeEmailBtn() const { return changeEmailBtn_; }

private:
    kit::KVLabel* emailL_;
    kit::KVTextField* emailTF_;
    kit::KVRoundedBorderedButton* changeEmailBtn_;
};

}  // namespace settings
