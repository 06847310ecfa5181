// The page of the user's two names: the public screen name (kept in the user's observing-status
// record) and the protected real name (kept in the client-info record). Each is stored when
// editing of its field ends; both fields are read again every time the page comes on screen.
#pragma once

#include "SettingsSubviewController.h"

namespace app {
class UserProfile;
}

namespace kit {
class KVLabel;
class KVTextField;
}  // namespace kit

namespace settings {

class AccountUserNamesEditViewController : public SettingsSubviewController {
public:
    // Edits the names kept in the user's profile.
    explicit AccountUserNamesEditViewController(app::UserProfile& profile, QWidget* parent = nullptr);

    void screenNameEditingFinished();
    void realNameEditingFinished();

    kit::KVTextField* screenNameField() const { return screenNameField_; }
    kit::KVLabel* screenNameFieldLabel() const { return screenNameFieldLabel_; }
    kit::KVLabel* screenNameFieldDescription() const { return screenNameFieldDescription_; }
    kit::KVTextField* realNameField() const { return realNameField_; }
    kit::KVLabel* realNameFieldLabel() const { return realNameFieldLabel_; }
    kit::KVLabel* realNameFieldDescription() const { return realNameFieldDescription_; }

protected:
    void viewWillAppear() override;

private:
    app::UserProfile& profile_;
    kit::KVTextField* screenNameField_;
    kit::KVLabel* screenNameFieldLabel_;
    kit::KVLabel* screenNameFieldDescription_;
    kit::KVTextField* realNameField_;
    kit::KVLabel* realNameFieldLabel_;
    kit::KVLabel* realNameFieldDescription_;
};

}  // namespace settings
